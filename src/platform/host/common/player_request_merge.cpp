/*
 * Sums key presses of one kind in pending_ through add(), and hands the total out through take(),
 * spaced by lastIssued_.
 */
#include "platform/host/common/player_request_merge.h"

namespace amber::host {

std::optional<PlayerRequestMerge::Request> PlayerRequestMerge::add(const KeyDecision& decision) {
  const PlayerAction action = decision.player;
  if (decision.role != KeyRole::Player ||
      (action != PlayerAction::SeekBy && action != PlayerAction::JumpSteps && action != PlayerAction::StepRefresh))
    return std::nullopt;
  std::optional<Request> earlier;
  // A change of kind hands the old sum back at once, without touching the interval's clock.
  if (pending_ && pending_->action != action) {
    earlier = pending_;
    pending_.reset();
  }
  if (!pending_) pending_ = Request{action, 0};
  pending_->amount += decision.amount;
  return earlier;
}

std::optional<PlayerRequestMerge::Request> PlayerRequestMerge::take(std::int64_t wallNow, bool released) {
  if (!pending_) return std::nullopt;
  if (!released && issued_ && wallNow - lastIssued_ < kInterval) return std::nullopt;
  std::optional<Request> out = pending_;
  pending_.reset();
  // Set even when the sum turns out to be zero, so a cancelled pair also starts a new interval.
  issued_ = true;
  lastIssued_ = wallNow;
  // Left then Right before anything was carried out: nothing to do.
  if (out->amount == 0) return std::nullopt;
  return out;
}

}  // namespace amber::host
