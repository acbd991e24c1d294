#pragma once
#include "platform/host/common/key_decision.h"
#include "platform/host/common/player_control.h"

namespace amber::host {

// Carries out a player key as the key decision gave it; returns why it could
// not be ("" when it was).
inline PlayerRefusal CarryOut(PlayerControl& player, const KeyDecision& d) {
  switch (d.player) {
    case PlayerAction::TogglePause: player.togglePause(); return {};
    case PlayerAction::SeekBy: return player.seekBy(d.amount);
    case PlayerAction::JumpSteps: return player.jumpSteps(static_cast<int>(d.amount));
    case PlayerAction::ToStart: return player.seekTo(0);
    case PlayerAction::StepRefresh: return player.stepRefresh(static_cast<int>(d.amount));
    case PlayerAction::ToggleMute: player.setMuted(!player.muted()); return {};
    case PlayerAction::None: return {};
  }
  return {};
}

}  // namespace amber::host
