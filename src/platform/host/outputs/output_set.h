#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/common/front_end_fan_out.h"
#include "platform/host/common/output_port.h"
#include "platform/host/common/run_outputs.h"
#include "platform/host/outputs/output_request.h"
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

// Every output of one run, watching the machine together. Each one that
// cannot start or fails on the way reports it through collectErrors, the same
// way as the others.
//
// The files are written under scratch names and take their own only at
// conclude(), once the run has ended well; a run that ended any other way
// leaves every earlier file with those names as it was, and nothing of its own.
// Every file's place is looked at when the set is made: one that cannot be
// written is in collectErrors before the run starts.
class OutputSet : public RunOutputs {
 public:
  // The request is taken to have passed CheckOutputRequest.
  OutputSet(machine::Machine& machine, const runtime::Runtime& runtime, std::span<const ProgramStep> steps,
            const OutputRequest& request);
  ~OutputSet() override;

  bool wantsFrame(machine::Nanos t) const override { return fanOut_.wantsFrame(t); }
  void presentFrame(const machine::Frame& frame) override { fanOut_.presentFrame(frame); }
  bool wantsAudio() const override { return fanOut_.wantsAudio(); }
  void audio(const std::int16_t* samples, std::size_t count) override { fanOut_.audio(samples, count); }
  void reached(machine::Machine& machine, machine::Nanos t) override { fanOut_.reached(machine, t); }
  void runBegins(machine::Machine& machine) override { fanOut_.runBegins(machine); }
  void finish(machine::Machine& machine) override { fanOut_.finish(machine); }

  void conclude(bool keep) override;
  void collectErrors(std::vector<std::string>& into) const override;
  std::string keptRecording() const override;
  void giveUpWhen(std::function<bool()> givenUp) override { givenUp_ = std::move(givenUp); }

 private:
  void add(machine::FrontEnd* frontEnd, OutputPort* port);
  bool givenUp() const;

  machine::Machine& machine_;
  std::function<bool()> givenUp_;
  FrontEndFanOut fanOut_;
  std::vector<OutputPort*> ports_;  // each file output, to conclude
  std::unique_ptr<ScreenshotOutput> screenshots_;
  std::unique_ptr<WavOutput> wav_;
  std::unique_ptr<OplCaptureOutput> oplCapture_;
  std::unique_ptr<VideoRecorder> recorder_;
  std::unique_ptr<ProgressReporter> progress_;
  std::unique_ptr<TraceFileOutput> trace_;
  std::vector<std::string> startErrors_;
  std::vector<std::string> endNotes_;
  bool concluded_ = false;
};

}  // namespace amber::host
