/*
 * Passes the checking of a request and the making of its outputs on to CheckOutputRequest and
 * OutputSet.
 */
#include "platform/host/outputs/file_output_maker.h"

#include "platform/host/outputs/output_request.h"
#include "platform/host/outputs/output_set.h"

namespace amber::host {

std::vector<std::string> FileOutputMaker::check(const OutputRequest& request) const {
  return CheckOutputRequest(request);
}

// The set keeps a reference to the machine, which must outlive it.
std::unique_ptr<RunOutputs> FileOutputMaker::open(machine::Machine& machine, const runtime::Runtime& runtime,
                                                  std::span<const ProgramStep> steps, const OutputRequest& request) {
  return std::make_unique<OutputSet>(machine, runtime, steps, request);
}

}  // namespace amber::host
