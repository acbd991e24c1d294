#pragma once
#include <string>
#include <vector>

#include "platform/machine/clock.h"

namespace amber::host {

struct Screenshot {
  machine::Nanos at = 0;  // virtual time since the run began
  std::string path;
};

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

  // Whether any file at all is to be written.
  bool writesFiles() const {
    return !screenshots.empty() || !tracePath.empty() || !wavPath.empty() || !oplCapturePath.empty() ||
           !recordPath.empty();
  }
};

}  // namespace amber::host
