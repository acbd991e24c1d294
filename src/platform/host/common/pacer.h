#pragma once
// Pacing virtual time to a real clock: the mapping from refreshes to the
// moments they are due, shared by the front-ends that show the run as it
// happens (the window, on the host's monotonic clock; the web page, on the
// browser's).
#include <cstdint>

#include "platform/machine/clock.h"

namespace amber::host {

// Locks virtual time to a wall clock (in nanoseconds on any origin): the
// refresh at virtual time t is due at wall time anchorWall + (t - anchorVirtual).
// Falling far behind (the host stalled, a debugger stopped us, the page was
// hidden) moves the anchor instead of rushing through the backlog, so the run
// never plays fast to catch up.
class Pacer {
 public:
  // Further behind than this, the pacer re-anchors.
  static constexpr machine::Nanos kMaxLag = 100 * machine::kNanosPerMilli;
  // A refresh is never due more than a refresh or so ahead of the previous
  // one; further ahead means virtual time passed unwatched, and waiting it out
  // would freeze the picture: the pacer re-anchors then too.
  static constexpr machine::Nanos kMaxLead = 250 * machine::kNanosPerMilli;

  bool anchored() const { return anchored_; }
  void reset() { anchored_ = false; }
  void anchor(machine::Nanos virtualTime, std::int64_t wallNow);

  std::int64_t dueWall(machine::Nanos virtualTime) const { return anchorWall_ + (virtualTime - anchorVirtual_); }

  // Decides what to do at the refresh at virtual time t with the wall clock at
  // wallNow: returns the wall time to sleep until (== wallNow: no sleep). Re-anchors
  // first when the lag exceeds kMaxLag or the lead kMaxLead (or on the first call).
  std::int64_t wakeTime(machine::Nanos virtualTime, std::int64_t wallNow);

  // The refresh at t is already superseded: the one after it, period later, is due too.
  bool superseded(machine::Nanos virtualTime, machine::Nanos period, std::int64_t wallNow) const {
    return anchored_ && wallNow >= dueWall(virtualTime + period);
  }

  // Wall time of the first anchor: the origin of the times in the trace.
  std::int64_t origin() const { return origin_; }
  int reanchors() const { return reanchors_; }

 private:
  bool anchored_ = false;
  bool hasOrigin_ = false;
  std::int64_t origin_ = 0;
  std::int64_t anchorWall_ = 0;
  machine::Nanos anchorVirtual_ = 0;
  int reanchors_ = 0;
};

}  // namespace amber::host
