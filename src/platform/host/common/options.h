#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/host/headless/headless_front_end.h"

namespace amber::host {

// Everything the command line can ask of a run.
struct Options {
  bool headless = false;
  std::optional<long long> seed;
  std::vector<Screenshot> screenshots;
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
};

// Parses "MS:FILE.png".
std::optional<Screenshot> ParseScreenshotOption(const std::string& text);

}  // namespace amber::host
