/*
 * Builds the outputs a request asks for and decides at the end whether their files stay. Each file
 * output is registered twice: with the fan-out, which passes on what the machine produces, and in
 * ports_, which conclude walks to commit or discard. The unique_ptr members own the outputs; both
 * lists hold plain pointers to them. Messages gather from the start, the run and the end, and
 * collectErrors joins them in that order.
 */
#include "platform/host/outputs/output_set.h"

#include "platform/host/outputs/progress_reporter.h"
#include "platform/host/outputs/sound_outputs.h"
#include "platform/host/outputs/trace_file.h"
#include "platform/host/outputs/video_recorder.h"

namespace amber::host {

OutputSet::OutputSet(machine::Machine& machine, const runtime::Runtime& runtime, std::span<const ProgramStep> steps,
                     const OutputRequest& request)
    : machine_(machine) {
  // The order is the order they hear of each refresh and of the end.
  if (!request.screenshots.empty()) {
    screenshots_ = std::make_unique<ScreenshotOutput>(request.screenshots);
    add(screenshots_.get(), screenshots_.get());
  }
  if (!request.wavPath.empty()) {
    wav_ = std::make_unique<WavOutput>(request.wavPath);
    add(wav_.get(), wav_.get());
  }
  if (!request.oplCapturePath.empty()) {
    oplCapture_ = std::make_unique<OplCaptureOutput>(machine, request.oplCapturePath);
    add(oplCapture_.get(), oplCapture_.get());
  }
  if (!request.recordPath.empty()) {
    std::string why;
    // The callback looks givenUp_ up at each call, so a condition set later through giveUpWhen
    // still counts.
    recorder_ = VideoRecorder::Start(request.recordPath, &why, [this] { return givenUp(); });
    if (recorder_)
      add(recorder_.get(), recorder_.get());
    else
      startErrors_.push_back(why);
  }
  if (request.progress) {
    ProgressReporter::Options p;
    p.firstStep = request.firstStep;
    p.lastStep = request.lastStep;
    progress_ = std::make_unique<ProgressReporter>(runtime, steps, p);
    // Joins the fan-out only: it has no file to commit or discard.
    fanOut_.add(progress_.get());
  }
  // Last, so that it still takes what the others trace as the run ends.
  if (!request.tracePath.empty()) {
    trace_ = std::make_unique<TraceFileOutput>(machine, request.tracePath);
    add(trace_.get(), trace_.get());
  }
}

OutputSet::~OutputSet() {
  // A set never concluded counts as a failed run. This happens while the outputs still exist,
  // before the members are destroyed.
  if (!concluded_) conclude(false);
}

void OutputSet::add(machine::FrontEnd* frontEnd, OutputPort* port) {
  fanOut_.add(frontEnd);
  ports_.push_back(port);
}

// Without a condition from giveUpWhen, the machine's own termination request decides.
bool OutputSet::givenUp() const { return givenUp_ ? givenUp_() : machine_.terminationRequested(); }

void OutputSet::conclude(bool keep) {
  if (concluded_) return;
  concluded_ = true;
  // Only the files that would have been written are named as lost; those
  // that failed have said so already.
  std::vector<std::string> lost;
  for (OutputPort* port : ports_) {
    if (keep) {
      port->commit();
    } else {
      // The names are gathered before the discard, while the files are still pending.
      port->pendingPaths(lost);
      port->discard();
    }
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


// Empty when there is no recorder or it kept nothing.
std::string OutputSet::keptRecording() const { return recorder_ && recorder_->kept() ? recorder_->path() : std::string(); }

}  // namespace amber::host
