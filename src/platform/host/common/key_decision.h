#pragma once
// What a key press means, decided once for the window and the web page: a
// control of the player, a key of the host (fullscreen, screenshot, the key
// list), the demo's break key, or a key of the emulated PC. Each front-end
// translates its own events into a key's place (its HID usage) and the
// modifiers held, and asks here.
#include <span>
#include <string_view>

#include "platform/host/common/pc_keyboard.h"
#include "platform/machine/clock.h"

namespace amber::host {

// The modifiers held with a key. `meta` is the Windows or Command key, which
// the PC keyboard did not have.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool capsLock = false;
  bool numLock = false;

  PcModifiers pc() const { return {shift, ctrl, alt, capsLock, numLock}; }
};

enum class KeySurface {
  Window,  // our own window: every key is ours
  Page,    // a web page: some keys stay the browser's
};

// What the key is decided in view of.
struct KeyContext {
  KeySurface surface = KeySurface::Window;
  // A player is attached (without one, as for a plain run, the player's keys
  // are the PC's).
  bool player = false;
  bool paused = false;
  // Space is the PC's now (see PlayerTimeline::spaceGoesToPc).
  bool spaceGoesToPc = false;
};

enum class KeyRole {
  Pc,       // into the PC's keyboard buffer
  Dropped,  // a key of the PC's while the player is paused: nobody's
  Browser,  // the page leaves it to the browser (F11, F12, Tab, Meta's shortcuts)
  Break,    // the demo's break key
  Host,     // see HostAction
  Player,   // see PlayerAction
};

enum class HostAction { None, ToggleFullscreen, Screenshot, ShowKeys };

enum class PlayerAction {
  None,         // a player key with nothing to do now (a refresh step while playing)
  TogglePause,
  SeekBy,       // by KeyDecision::amount nanoseconds
  JumpSteps,    // by KeyDecision::amount steps
  ToStart,
  StepRefresh,  // by KeyDecision::amount refreshes (while paused)
  ToggleMute,
};

struct KeyDecision {
  KeyRole role = KeyRole::Pc;
  HostAction host = HostAction::None;
  PlayerAction player = PlayerAction::None;
  // SeekBy: nanoseconds; JumpSteps and StepRefresh: -1 or +1.
  machine::Nanos amount = 0;
  // In a page: whether the browser must not act on the key too (the page
  // calls preventDefault). Browser shortcuts held with Ctrl, Alt or Meta keep
  // working, though the PC sees the key as well; the break key does not.
  bool keepFromBrowser = false;

  // Whether a held key's repeats should act again: a seek or a step goes on;
  // a toggle or a host key acts on the press only.
  bool repeats() const {
    return role == KeyRole::Pc || role == KeyRole::Dropped || player == PlayerAction::SeekBy ||
           player == PlayerAction::JumpSteps || player == PlayerAction::StepRefresh;
  }
};

KeyDecision DecideKey(HidKey key, KeyModifiers modifiers, const KeyContext& context);

// The keys as a person reads them, for the key list the window shows on F1,
// --help, the README and the manual page.
struct KeyHelpRow {
  std::string_view keys;
  std::string_view does;
};
// The rows that apply on a surface (the page has no F11/F12 of its own).
std::span<const KeyHelpRow> KeyHelp(KeySurface surface);

}  // namespace amber::host
