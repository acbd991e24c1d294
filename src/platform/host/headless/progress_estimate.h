#pragma once
#include <vector>

#include "platform/machine/clock.h"

namespace amber::host {

// How far through the demo a run is. Each step of the sequence has a typical
// length of virtual time, measured on runs at the default speed (the waits
// are fixed; the drawing follows the cost model). The estimate counts the
// steps done in full and the part of the current one that has passed, never
// more than its typical length, so it moves on at each step's true end
// whatever the speed setting.
class ProgressEstimate {
 public:
  // The stretch of steps being shown (1-based, inclusive).
  ProgressEstimate(int firstStep, int lastStep);

  // The fraction done, 0..1, while `step` has been running for `inStep`.
  double fraction(int step, machine::Nanos inStep) const;

  // The typical length of a step (by number), at the default speed.
  static machine::Nanos TypicalLength(int step);
  // The whole demo's typical length.
  static machine::Nanos TypicalTotal();

 private:
  int first_;
  int last_;
  std::vector<machine::Nanos> before_;  // typical time of the shown steps before each one
  machine::Nanos total_ = 0;
};

}  // namespace amber::host
