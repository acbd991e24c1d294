#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/host/outputs/screenshots.h"

namespace amber {

// Everything the command line can ask of a run.
struct Options {
  bool headless = false;
  std::optional<long long> seed;
  std::vector<host::Screenshot> screenshots;
  std::string tracePath;
  double speed = 1.0;
  std::string fromStep;
  std::string toStep;
  int scale = 0;
  bool fullscreen = false;
  bool sound = true;
  std::string oplCore = "nuked";
  std::string wavPath;
  std::string oplCapturePath;
  std::string recordPath;
  bool quiet = false;
  int firstStep = 1;  // --from and --to as step numbers
  int lastStep = 1;
};

// Reads the command line into `options`. Returns nothing when the run should
// go ahead, else the exit code to end with at once (0 after --help or
// --version, 2 for a wrong option, with the reason on standard error).
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);

// Parses "MS:FILE.png".
std::optional<host::Screenshot> ParseScreenshotOption(const std::string& text);

}  // namespace amber
