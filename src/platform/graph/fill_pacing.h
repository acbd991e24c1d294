#pragma once
#include <cstdint>

#include "platform/machine/machine.h"

namespace amber::graph {

// The card writes a fill row by row, top to bottom, so the beam can meet one
// half done. This spreads a fill's work over the time it takes: `reach(done)`
// lets the clock run on to the moment when `done` of its `work` units are
// finished. A fill quicker than one scan line lands at once.
class FillPacing {
 public:
  FillPacing(machine::Machine& machine, machine::Nanos start, machine::Nanos duration, std::int64_t work)
      : machine_(machine),
        start_(start),
        duration_(duration),
        work_(work),
        spread_(work > 0 && duration >= machine.scanLineNanos()) {}

  void reach(std::int64_t done) {
    if (spread_) machine_.advanceTo(start_ + duration_ * done / work_);
  }

 private:
  machine::Machine& machine_;
  machine::Nanos start_;
  machine::Nanos duration_;
  std::int64_t work_;
  bool spread_;
};

}  // namespace amber::graph
