#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/common/front_end_fan_out.h"
#include "platform/host/outputs/screenshots.h"
#include "platform/machine/machine.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace amber::host {

class ProgressReporter;
class TraceFileOutput;
class OplCaptureOutput;
class VideoRecorder;
class WavOutput;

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

// Every output of one run, watching the machine together. Each one that
// cannot start or fails on the way reports it through collectErrors, the same
// way as the others.
class OutputSet : public FrontEndFanOut {
 public:
  OutputSet(machine::Machine& machine, const runtime::Runtime& runtime, std::span<const ProgramStep> steps,
            const OutputRequest& request);
  ~OutputSet() override;

  void collectErrors(std::vector<std::string>& into) const override;
  // The video file, once the run has finished with it complete ("" otherwise).
  std::string recordedPath() const;

 private:
  std::unique_ptr<ScreenshotOutput> screenshots_;
  std::unique_ptr<WavOutput> wav_;
  std::unique_ptr<OplCaptureOutput> oplCapture_;
  std::unique_ptr<VideoRecorder> recorder_;
  std::unique_ptr<ProgressReporter> progress_;
  std::unique_ptr<TraceFileOutput> trace_;
  std::vector<std::string> startErrors_;
};

}  // namespace amber::host
