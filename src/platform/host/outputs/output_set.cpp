#include "platform/host/outputs/output_set.h"

#include "platform/host/outputs/progress_reporter.h"
#include "platform/host/outputs/sound_outputs.h"
#include "platform/host/outputs/trace_file.h"
#include "platform/host/outputs/video_recorder.h"

namespace amber::host {

OutputSet::OutputSet(machine::Machine& machine, const runtime::Runtime& runtime, std::span<const ProgramStep> steps,
                     const OutputRequest& request) {
  // The order is the order they hear of each refresh and of the end.
  if (!request.screenshots.empty()) {
    screenshots_ = std::make_unique<ScreenshotOutput>(request.screenshots);
    add(screenshots_.get());
  }
  if (!request.wavPath.empty()) {
    wav_ = std::make_unique<WavOutput>(request.wavPath);
    add(wav_.get());
  }
  if (!request.oplCapturePath.empty()) {
    oplCapture_ = std::make_unique<OplCaptureOutput>(machine, request.oplCapturePath);
    add(oplCapture_.get());
  }
  if (!request.recordPath.empty()) {
    std::string why;
    recorder_ = VideoRecorder::Start(request.recordPath, &why);
    if (recorder_)
      add(recorder_.get());
    else
      startErrors_.push_back(why);
  }
  if (request.progress) {
    ProgressReporter::Options p;
    p.firstStep = request.firstStep;
    p.lastStep = request.lastStep;
    progress_ = std::make_unique<ProgressReporter>(runtime, steps, p);
    add(progress_.get());
  }
  // Last, so that it still takes what the others trace as the run ends.
  if (!request.tracePath.empty()) {
    trace_ = std::make_unique<TraceFileOutput>(machine, request.tracePath);
    add(trace_.get());
  }
}

OutputSet::~OutputSet() = default;

void OutputSet::collectErrors(std::vector<std::string>& into) const {
  into.insert(into.end(), startErrors_.begin(), startErrors_.end());
  FrontEndFanOut::collectErrors(into);
}

std::string OutputSet::recordedPath() const {
  return recorder_ && recorder_->ok() ? recorder_->path() : std::string();
}

}  // namespace amber::host
