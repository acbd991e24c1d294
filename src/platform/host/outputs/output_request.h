#pragma once
#include <string>
#include <vector>

#include "platform/host/outputs/screenshots.h"

namespace amber::host {

// The files a run was asked to write, and its progress line.
struct OutputRequest {
  std::vector<Screenshot> screenshots;
  std::string tracePath;
  std::string wavPath;
  std::string oplCapturePath;
  std::string recordPath;
  bool progress = false;
  int firstStep = 1;  // the steps being shown, for the progress estimate
  int lastStep = 1 << 30;
};

// What is wrong with a request, found before anything is opened: a file name
// that is empty, a format the name does not tell, one file named for two
// outputs. One message each; none when the request can go ahead. (Whether
// each file can be written shows only when it is opened.)
std::vector<std::string> CheckOutputRequest(const OutputRequest& request);

}  // namespace amber::host
