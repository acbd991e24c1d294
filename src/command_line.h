#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/host/outputs/output_request.h"
#include "platform/host/outputs/screenshots.h"

namespace amber {

// Everything the command line can ask of a run.
struct Options {
  bool headless = false;
  std::optional<long long> seed;
  // The files to write (the progress line and the steps shown are the
  // program's to fill in).
  host::OutputRequest outputs;
  double speed = 1.0;
  std::string fromStep;
  std::string toStep;
  int scale = 0;
  bool fullscreen = false;
  bool sound = true;
  std::string oplCore = "nuked";
  bool quiet = false;
  int firstStep = 1;  // --from and --to as step numbers
  int lastStep = 1;
};

// Reads the command line into `options` and checks all of it, the output
// files' names included, before anything is opened. Returns nothing when the
// run should go ahead, else the exit code to end with at once (0 after
// --help or --version, 2 for a wrong option, with the reason on standard
// error).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);

// Parses "MS:FILE.png": a time from the first refresh on, within the reach
// of the machine's clock, and a file name. Nothing, with the reason in *why,
// when the text is not one.
std::optional<host::Screenshot> ParseScreenshotOption(const std::string& text, std::string* why = nullptr);

}  // namespace amber
