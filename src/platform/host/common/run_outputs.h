#pragma once
// The session's view of a run's files: it opens them through the program's
// OutputMaker, lets them watch the run as a front-end, and concludes them
// once, keeping them or throwing them away.
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/common/output_request.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace amber::host {

class RunOutputs : public machine::FrontEnd {
 public:
  // After finish(): gives every complete file its name if `keep`, else
  // throws them all away (and says so, naming them, in collectErrors).
  virtual void conclude(bool keep) = 0;
  // The video file, once conclude() has put it in place ("" otherwise).
  virtual std::string keptRecording() const = 0;
  // Asked while the files are being finished, and while an encoder does not
  // take its input: whether the run's files have been given up (a stop
  // before the program's end, or a second stop after it). Yes ends every
  // wait within a second, and finish() then abandons what it was finishing.
  // Until this is called, the machine's stop request is asked.
  virtual void giveUpWhen(std::function<bool()> givenUp) = 0;
};

class OutputMaker {
 public:
  virtual ~OutputMaker() = default;
  // What is wrong with a request that can be seen before anything is opened,
  // one message each.
  virtual std::vector<std::string> check(const OutputRequest& request) const = 0;
  // Opens every file of the request; failures to open are reported through
  // the result's collectErrors.
  virtual std::unique_ptr<RunOutputs> open(machine::Machine& machine, const runtime::Runtime& runtime,
                                           std::span<const ProgramStep> steps, const OutputRequest& request) = 0;
};

}  // namespace amber::host
