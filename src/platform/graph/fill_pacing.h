#pragma once
#include <cstdint>

#include "platform/machine/machine.h"

namespace amber::graph {

// The card writes a fill row by row, top to bottom, so the beam can meet one
// half done. This spreads a fill's work over the time it takes: `reach(done)`
// lets the clock run on to the moment when `done` of its `work` units are
// finished. A fill quicker than one scan line lands at once. So do the rows
// that land before the end of a refresh nobody watches: no beam copies them,
// so when they land within it makes no difference to anything.
class FillPacing {
 public:
  FillPacing(machine::Machine& machine, machine::Nanos start, machine::Nanos duration, std::int64_t work)
      : machine_(machine),
        start_(start),
        duration_(duration),
        work_(work),
        spread_(work > 0 && duration >= machine.scanLineNanos()) {}

  void reach(std::int64_t done) {
    if (spread_ && done >= unseenUntil_) pace(done);
  }

 private:
  void pace(std::int64_t done) {
    const machine::Nanos refreshEnd = machine_.nextRefreshTime();
    if (!machine_.video().beam().watched() && start_ + duration_ * done / work_ < refreshEnd) {
      // The first unit due at or after the end of this refresh.
      unseenUntil_ = ((refreshEnd - start_) * work_ + duration_ - 1) / duration_;
      return;
    }
    machine_.advanceTo(start_ + duration_ * done / work_);
  }

  machine::Machine& machine_;
  machine::Nanos start_;
  machine::Nanos duration_;
  std::int64_t work_;
  bool spread_;
  std::int64_t unseenUntil_ = 0;
};

}  // namespace amber::graph
