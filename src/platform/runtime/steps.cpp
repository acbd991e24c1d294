/*
 * Tracks the current step and measures it against the host's chosen range.
 */
#include "platform/runtime/runtime_state.h"

namespace amber::runtime {

void Runtime::beginStep(int number, std::string_view name) {
  currentStep_ = number;
  currentStepName_ = std::string(name);
  // Precedes the trace event, so that step `from` is itself traced.
  if (number == stepRange_.from && !machine_.presenting()) machine_.setPresenting(true);
  machine_.traceEvent("step", {{"name", name}});
  if (stepObserver_) stepObserver_(number, machine_.now());
}

}  // namespace amber::runtime

namespace amber {

void BeginStep(int number, std::string_view name) { runtime::CurrentRuntime().beginStep(number, name); }

// With `to` at 5, step 4 gives false, 5 and 6 true.
bool EndsAfterStep(int number) { return number >= runtime::CurrentRuntime().stepRange().to; }

}  // namespace amber
