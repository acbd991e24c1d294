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

// The time left, as shown to a person: a countdown that the guess from the
// run so far (its wall time over the share done, the end it foresees
// averaged over the last second of looks) replaces when it is lower, and
// that it lets rise only when it is higher by more than the guess's own
// jitter (how far that foreseen end wandered over the second), and then by
// no more than that jitter at a time. A run that is only unevenly costly
// (a cheap stretch of waits before a costly one) keeps counting down; a run
// that is truly slower than thought climbs to its true figure, a little at
// each look.
class TimeLeft {
 public:
  // At `elapsed` seconds of wall time into the run, `fraction` of it done
  // (above 0); returns the seconds left to show.
  double update(double elapsed, double fraction);
  // The guess's jitter at the last update, in seconds.
  double jitter() const { return jitter_; }

 private:
  struct Look {
    double at;
    double end;  // the wall time the run's end was guessed at
  };
  std::vector<Look> recent_;  // the looks of the last second
  bool shown_ = false;
  double shownAt_ = 0;
  double shownLeft_ = 0;
  double jitter_ = 0;
};

}  // namespace amber::host
