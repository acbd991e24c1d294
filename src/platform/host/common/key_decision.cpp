#include "platform/host/common/key_decision.h"

#include <array>
#include <optional>
#include <vector>

namespace amber::host {
namespace {

constexpr machine::Nanos kSeconds = machine::kNanosPerMilli * 1000;
constexpr HidKey kF11 = HidKey::F1 + 10;

KeyDecision Host(HostAction action) {
  KeyDecision d;
  d.role = KeyRole::Host;
  d.host = action;
  d.keepFromBrowser = true;
  return d;
}

KeyDecision Player(PlayerAction action, machine::Nanos amount = 0) {
  KeyDecision d;
  d.role = KeyRole::Player;
  d.player = action;
  d.amount = amount;
  d.keepFromBrowser = true;
  return d;
}

bool IsLetter(HidKey key, char letter) { return key == HidKey::A + (letter - 'a'); }

// The demo's break key, as the PC had it. The BIOS called its break handler
// for Break (Pause with Ctrl, or the Cancel key some keyboards send for it)
// whenever Ctrl was down, Alt or not; DOS broke on Ctrl-C when it read the
// ^C character, which Ctrl+Alt+C does not make.
bool IsBreak(HidKey key, const KeyModifiers& m) {
  if (!m.ctrl || m.meta) return false;
  if (key == HidKey::Pause || key == HidKey::Cancel) return true;
  return IsLetter(key, 'c') && !m.alt;
}

// The player's keys, media-player style, when no Ctrl, Alt or Meta is held
// (Shift does not matter). Nothing for any other key.
std::optional<KeyDecision> PlayerKey(HidKey key, const KeyContext& c) {
  if (IsLetter(key, 'p')) return Player(PlayerAction::TogglePause);
  // A paused PC takes no keys, so Space always resumes; while playing it is
  // the PC's where a key is awaited.
  if (key == HidKey::Space && (c.paused || !c.spaceGoesToPc)) return Player(PlayerAction::TogglePause);
  if (IsLetter(key, 'm')) return Player(PlayerAction::ToggleMute);
  switch (key) {
    case HidKey::Left: return Player(PlayerAction::SeekBy, -5 * kSeconds);
    case HidKey::Right: return Player(PlayerAction::SeekBy, 5 * kSeconds);
    case HidKey::Down: return Player(PlayerAction::SeekBy, -60 * kSeconds);
    case HidKey::Up: return Player(PlayerAction::SeekBy, 60 * kSeconds);
    case HidKey::PageUp: return Player(PlayerAction::JumpSteps, -1);
    case HidKey::PageDown: return Player(PlayerAction::JumpSteps, 1);
    case HidKey::Home: return Player(PlayerAction::ToStart);
    case HidKey::Period: return c.paused ? Player(PlayerAction::StepRefresh, 1) : Player(PlayerAction::None);
    case HidKey::Comma: return c.paused ? Player(PlayerAction::StepRefresh, -1) : Player(PlayerAction::None);
    default: return std::nullopt;
  }
}

}  // namespace

KeyDecision DecideKey(HidKey key, KeyModifiers modifiers, const KeyContext& context) {
  const bool page = context.surface == KeySurface::Page;
  KeyDecision browser;
  browser.role = KeyRole::Browser;
  // The browser's own: its fullscreen and developer tools, focus moving on
  // with Tab, and every shortcut with Meta (Command on a Mac).
  if (page && (key == kF11 || key == HidKey::F12 || key == HidKey::Tab || modifiers.meta)) return browser;

  if (IsBreak(key, modifiers)) {
    KeyDecision d;
    d.role = KeyRole::Break;
    d.keepFromBrowser = true;
    return d;
  }
  const bool plain = !modifiers.ctrl && !modifiers.alt && !modifiers.meta;
  if ((key == HidKey::Return || key == HidKey::PadEnter) && modifiers.alt && !modifiers.ctrl)
    return Host(HostAction::ToggleFullscreen);
  if (key == kF11) return Host(HostAction::ToggleFullscreen);
  if (key == HidKey::F12) return Host(HostAction::Screenshot);
  if (context.player && plain) {
    if (key == HidKey::F1) return Host(HostAction::ShowKeys);
    if (auto d = PlayerKey(key, context)) return *d;
  }

  KeyDecision pc;
  pc.role = context.player && context.paused ? KeyRole::Dropped : KeyRole::Pc;
  // A key of the PC's is the page's to keep (Space must not scroll it, nor
  // Backspace go back), but not with a browser shortcut's Ctrl or Alt.
  pc.keepFromBrowser = !modifiers.ctrl && !modifiers.alt;
  return pc;
}

namespace {

struct HelpRow {
  KeyHelpRow row;
  bool window;
  bool page;
};

constexpr std::array<HelpRow, 14> kHelp{{
    {{"p, Space", "pause, resume (Space: the PC's while it awaits a key)"}, true, true},
    {{"Left, Right", "5 seconds back, forward"}, true, true},
    {{"Down, Up", "60 seconds back, forward"}, true, true},
    {{"Page Up, Page Down", "previous, next step"}, true, true},
    {{"Home", "back to the start"}, true, true},
    {{", and .", "one refresh back, forward (while paused)"}, true, true},
    {{"m", "sound off, on"}, true, true},
    {{"F1", "these keys"}, true, true},
    {{"F11, Alt+Enter", "fullscreen"}, true, false},
    {{"Alt+Enter", "fullscreen"}, false, true},
    {{"F12", "save the picture as a PNG"}, true, false},
    {{"Tab", "moves the focus off the picture"}, false, true},
    {{"Ctrl-C, Ctrl-Break", "the demo's break key: ends the run"}, true, true},
    {{"any other key", "the PC's keyboard"}, true, true},
}};

std::vector<KeyHelpRow> RowsFor(KeySurface surface) {
  std::vector<KeyHelpRow> rows;
  for (const HelpRow& r : kHelp)
    if (surface == KeySurface::Window ? r.window : r.page) rows.push_back(r.row);
  return rows;
}

}  // namespace

std::span<const KeyHelpRow> KeyHelp(KeySurface surface) {
  static const std::vector<KeyHelpRow> window = RowsFor(KeySurface::Window);
  static const std::vector<KeyHelpRow> page = RowsFor(KeySurface::Page);
  return surface == KeySurface::Window ? window : page;
}

}  // namespace amber::host
