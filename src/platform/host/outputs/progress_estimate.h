#pragma once
#include <span>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/runtime/runtime.h"

namespace amber::host {

// How far through the program a run is. Each step of the sequence carries
// its typical length of virtual time (measured at the default speed: the
// waits are fixed, the drawing follows the cost model). The estimate counts
// the steps done in full and the part of the current one that has passed,
// never more than its typical length, so it moves on at each step's true end
// whatever the speed setting.
class ProgressEstimate {
 public:
  // The program's steps, and the stretch of them being shown (1-based, inclusive).
  ProgressEstimate(std::span<const ProgramStep> steps, int firstStep, int lastStep);

  // The fraction done, 0..1, while `step` has been running for `inStep`.
  double fraction(int step, machine::Nanos inStep) const;

  // The typical length of a step (by number); 0 for a number not in the sequence.
  machine::Nanos typicalLength(int step) const;
  int lastStep() const { return last_; }

 private:
  std::span<const ProgramStep> steps_;
  int first_;
  int last_;
  std::vector<machine::Nanos> before_;  // typical time of the shown steps before each one
  machine::Nanos total_ = 0;
};

}  // namespace amber::host
