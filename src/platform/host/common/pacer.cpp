/*
 * Turns virtual times into wall times to sleep until, measured from an anchor that can move.
 */
#include "platform/host/common/pacer.h"

namespace amber::host {

void Pacer::anchor(machine::Nanos virtualTime, std::int64_t wallNow) {
  if (!hasOrigin_) {
    origin_ = wallNow;
    hasOrigin_ = true;
  }
  anchored_ = true;
  anchorWall_ = wallNow;
  anchorVirtual_ = virtualTime;
}

std::int64_t Pacer::wakeTime(machine::Nanos virtualTime, std::int64_t wallNow) {
  if (!anchored_) {
    anchor(virtualTime, wallNow);
    return wallNow;
  }
  const std::int64_t due = dueWall(virtualTime);
  if (wallNow - due > kMaxLag || due - wallNow > kMaxLead) {
    anchor(virtualTime, wallNow);
    ++reanchors_;
    return wallNow;
  }
  // A refresh 30 ms late gets no sleep but keeps the anchor, so later ones regain the schedule.
  return due > wallNow ? due : wallNow;
}

}  // namespace amber::host
