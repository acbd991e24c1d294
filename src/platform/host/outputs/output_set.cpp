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
    fanOut_.add(screenshots_.get());
  }
  if (!request.wavPath.empty()) {
    wav_ = std::make_unique<WavOutput>(request.wavPath);
    fanOut_.add(wav_.get());
  }
  if (!request.oplCapturePath.empty()) {
    oplCapture_ = std::make_unique<OplCaptureOutput>(machine, request.oplCapturePath);
    fanOut_.add(oplCapture_.get());
  }
  if (!request.recordPath.empty()) {
    std::string why;
    recorder_ = VideoRecorder::Start(request.recordPath, &why, [&machine] { return machine.terminationRequested(); });
    if (recorder_)
      fanOut_.add(recorder_.get());
    else
      startErrors_.push_back(why);
  }
  if (request.progress) {
    ProgressReporter::Options p;
    p.firstStep = request.firstStep;
    p.lastStep = request.lastStep;
    progress_ = std::make_unique<ProgressReporter>(runtime, steps, p);
    fanOut_.add(progress_.get());
  }
  // Last, so that it still takes what the others trace as the run ends.
  if (!request.tracePath.empty()) {
    trace_ = std::make_unique<TraceFileOutput>(machine, request.tracePath);
    fanOut_.add(trace_.get());
  }
}

OutputSet::~OutputSet() {
  if (!concluded_) conclude(false);
}

void OutputSet::conclude(bool keep) {
  if (concluded_) return;
  concluded_ = true;
  if (keep) {
    if (screenshots_) screenshots_->commit();
    if (wav_) wav_->commit();
    if (oplCapture_) oplCapture_->commit();
    if (recorder_) {
      recorder_->commit();
      recordingKept_ = recorder_->ok();
    }
    if (trace_) trace_->commit();
    return;
  }
  // Only the files that would have been written; those that failed have
  // said so already.
  std::vector<std::string> lost;
  if (screenshots_) {
    for (const std::string& p : screenshots_->pendingPaths()) lost.push_back(p);
    screenshots_->discard();
  }
  if (wav_) {
    if (wav_->ok() && !wav_->straight()) lost.push_back(wav_->path());
    wav_->discard();
  }
  if (oplCapture_) {
    if (oplCapture_->ok() && !oplCapture_->straight()) lost.push_back(oplCapture_->path());
    oplCapture_->discard();
  }
  if (recorder_) {
    if (recorder_->ok() && !recorder_->streamed()) lost.push_back(recorder_->path());
    recorder_->discard();
  }
  if (trace_) {
    if (trace_->ok() && !trace_->straight()) lost.push_back(trace_->path());
    trace_->discard();
  }
  if (lost.empty()) return;
  std::string note = "the run did not come to its end, so nothing was written to ";
  for (std::size_t i = 0; i < lost.size(); ++i) note += (i == 0 ? "" : ", ") + lost[i];
  endNotes_.push_back(note);
}

void OutputSet::collectErrors(std::vector<std::string>& into) const {
  into.insert(into.end(), startErrors_.begin(), startErrors_.end());
  fanOut_.collectErrors(into);
  into.insert(into.end(), endNotes_.begin(), endNotes_.end());
}

std::vector<std::string> OutputSet::errors() const {
  std::vector<std::string> all;
  collectErrors(all);
  return all;
}

std::string OutputSet::keptRecording() const { return recordingKept_ && recorder_ ? recorder_->path() : std::string(); }

}  // namespace amber::host
