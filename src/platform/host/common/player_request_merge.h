#pragma once
// A held key repeats twenty or thirty times a second, and every seek runs the
// program afresh: a held Right must seek once to where its repeats add up to,
// not once a repeat. This gathers the seeks, jumps and refresh steps that keys
// ask for into one request of each kind, carried out when the repeats stop or
// at most every kInterval while they go on.
#include <cstdint>
#include <optional>

#include "platform/host/common/key_decision.h"

namespace amber::host {

class PlayerRequestMerge {
 public:
  static constexpr std::int64_t kInterval = 150 * machine::kNanosPerMilli;

  struct Request {
    PlayerAction action = PlayerAction::None;
    machine::Nanos amount = 0;  // summed over the presses gathered
  };

  // A press or a repeat of a key decided as a seek, a jump or a refresh step
  // (anything else is not gathered). A request of another kind waiting
  // already is handed back, to be carried out first.
  std::optional<Request> add(const KeyDecision& decision);
  // The request to carry out now, if any: the first after a quiet spell at
  // once, later ones no sooner than kInterval after the one before; `released`
  // (the key was let go) carries it out at once. wallNow on any clock that
  // only goes forward.
  std::optional<Request> take(std::int64_t wallNow, bool released = false);
  bool pending() const { return pending_.has_value(); }
  // When take() will next hand something over (meaningful while pending()).
  std::int64_t dueAt() const { return issued_ ? lastIssued_ + kInterval : 0; }
  void clear() { pending_.reset(); }

 private:
  std::optional<Request> pending_;
  bool issued_ = false;
  std::int64_t lastIssued_ = 0;
};

}  // namespace amber::host
