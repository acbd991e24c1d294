#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/host/common/run_outputs.h"

namespace amber::host {

// The native program's outputs: files written beside their targets under
// scratch names (OutputSet), checked as the command line reads them
// (CheckOutputRequest).
class FileOutputMaker : public OutputMaker {
 public:
  std::vector<std::string> check(const OutputRequest& request) const override;
  std::unique_ptr<RunOutputs> open(machine::Machine& machine, const runtime::Runtime& runtime,
                                   std::span<const ProgramStep> steps, const OutputRequest& request) override;
};

}  // namespace amber::host
