// What a key press means, in the window and in the page: one table of cases,
// each fed through both translations (SDL's key events and the browser's
// KeyboardEvent.code with page.js's modifier bits) into the one decision.
#include <gtest/gtest.h>

#include <SDL.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/host/common/key_decision.h"
#include "platform/host/common/player_request_merge.h"
#include "platform/host/web/dom_keys.h"
#include "platform/host/window/key_map.h"

namespace amber {
namespace {

using host::HostAction;
using host::KeyContext;
using host::KeyDecision;
using host::KeyModifiers;
using host::KeyRole;
using host::KeySurface;
using host::PlayerAction;

constexpr machine::Nanos kSecond = 1'000'000'000;

// Modifiers held, as letters: S shift, C ctrl, A alt, M meta.
struct Held {
  const char* letters;
  Uint16 sdl() const {
    Uint16 m = KMOD_NONE;
    for (const char* c = letters; *c; ++c)
      m |= *c == 'S' ? KMOD_LSHIFT : *c == 'C' ? KMOD_RCTRL : *c == 'A' ? KMOD_LALT : *c == 'M' ? KMOD_LGUI : 0;
    return m;
  }
  int dom() const {
    int bits = 0;
    for (const char* c = letters; *c; ++c) bits |= *c == 'S' ? 1 : *c == 'C' ? 2 : *c == 'A' ? 4 : *c == 'M' ? 32 : 0;
    return bits;
  }
};

// The context, as letters: W window or P page, then y: a player attached,
// z: paused, s: Space is the PC's.
KeyContext ContextOf(const char* letters) {
  KeyContext c;
  for (const char* l = letters; *l; ++l) {
    if (*l == 'P') c.surface = KeySurface::Page;
    if (*l == 'y') c.player = true;
    if (*l == 'z') c.paused = true;
    if (*l == 's') c.spaceGoesToPc = true;
  }
  return c;
}

struct Expect {
  KeyRole role;
  HostAction host = HostAction::None;
  PlayerAction player = PlayerAction::None;
  machine::Nanos amount = 0;
  bool keep = true;
};

struct Case {
  SDL_Scancode sdl;
  const char* dom;
  Held held;
  const char* context;
  Expect expect;
};

std::string Describe(const Case& c) {
  std::ostringstream s;
  s << c.dom << " held '" << c.held.letters << "' in '" << c.context << "'";
  return s.str();
}

TEST(KeyDecision, EachKeyIsThePlayersTheHostsTheBreakKeyOrThePcs) {
  const Expect pc{KeyRole::Pc};
  const Expect pcShortcut{KeyRole::Pc, HostAction::None, PlayerAction::None, 0, false};
  const Expect dropped{KeyRole::Dropped};
  const Expect browser{KeyRole::Browser, HostAction::None, PlayerAction::None, 0, false};
  const Expect breakKey{KeyRole::Break};
  const Expect fullscreen{KeyRole::Host, HostAction::ToggleFullscreen};
  const Expect screenshot{KeyRole::Host, HostAction::Screenshot};
  const Expect showKeys{KeyRole::Host, HostAction::ShowKeys};
  const Expect pause{KeyRole::Player, HostAction::None, PlayerAction::TogglePause};
  const Expect mute{KeyRole::Player, HostAction::None, PlayerAction::ToggleMute};
  const auto seek = [](machine::Nanos by) { return Expect{KeyRole::Player, HostAction::None, PlayerAction::SeekBy, by}; };
  const auto jump = [](int by) { return Expect{KeyRole::Player, HostAction::None, PlayerAction::JumpSteps, by}; };
  const auto step = [](int by) { return Expect{KeyRole::Player, HostAction::None, PlayerAction::StepRefresh, by}; };
  const Expect nothing{KeyRole::Player, HostAction::None, PlayerAction::None};
  const Expect start{KeyRole::Player, HostAction::None, PlayerAction::ToStart};

  const Case cases[] = {
      // The player's keys, in the window and in the page.
      {SDL_SCANCODE_P, "KeyP", {""}, "Wy", pause},
      {SDL_SCANCODE_P, "KeyP", {"S"}, "Py", pause},
      {SDL_SCANCODE_P, "KeyP", {""}, "Wyz", pause},
      {SDL_SCANCODE_SPACE, "Space", {""}, "Wy", pause},
      {SDL_SCANCODE_SPACE, "Space", {""}, "Py", pause},
      {SDL_SCANCODE_SPACE, "Space", {""}, "Wys", pc},  // the picture show, the last screen
      {SDL_SCANCODE_SPACE, "Space", {""}, "Pys", pc},
      {SDL_SCANCODE_SPACE, "Space", {""}, "Wyzs", pause},  // a paused PC takes no key: Space resumes
      {SDL_SCANCODE_LEFT, "ArrowLeft", {""}, "Wy", seek(-5 * kSecond)},
      {SDL_SCANCODE_RIGHT, "ArrowRight", {""}, "Py", seek(5 * kSecond)},
      {SDL_SCANCODE_DOWN, "ArrowDown", {""}, "Wyz", seek(-60 * kSecond)},
      {SDL_SCANCODE_UP, "ArrowUp", {"S"}, "Wy", seek(60 * kSecond)},
      {SDL_SCANCODE_PAGEUP, "PageUp", {""}, "Wy", jump(-1)},
      {SDL_SCANCODE_PAGEDOWN, "PageDown", {""}, "Py", jump(1)},
      {SDL_SCANCODE_HOME, "Home", {""}, "Wy", start},
      {SDL_SCANCODE_PERIOD, "Period", {""}, "Wyz", step(1)},
      {SDL_SCANCODE_COMMA, "Comma", {""}, "Pyz", step(-1)},
      {SDL_SCANCODE_PERIOD, "Period", {""}, "Wy", nothing},  // steps only while paused
      {SDL_SCANCODE_M, "KeyM", {""}, "Wy", mute},
      {SDL_SCANCODE_F1, "F1", {""}, "Py", showKeys},
      // With Ctrl or Alt they are the PC's (the browser's shortcuts stay).
      {SDL_SCANCODE_P, "KeyP", {"C"}, "Wy", pcShortcut},
      {SDL_SCANCODE_LEFT, "ArrowLeft", {"A"}, "Py", pcShortcut},
      // Without a player (a plain run) every one of them is the PC's.
      {SDL_SCANCODE_SPACE, "Space", {""}, "W", pc},
      {SDL_SCANCODE_RIGHT, "ArrowRight", {""}, "W", pc},
      {SDL_SCANCODE_F1, "F1", {""}, "W", pc},
      // The host's keys: the window's own; the page leaves F11 and F12 to the browser.
      {SDL_SCANCODE_F11, "F11", {""}, "Wy", fullscreen},
      {SDL_SCANCODE_F11, "F11", {""}, "W", fullscreen},
      {SDL_SCANCODE_RETURN, "Enter", {"A"}, "W", fullscreen},
      {SDL_SCANCODE_KP_ENTER, "NumpadEnter", {"A"}, "Py", fullscreen},
      {SDL_SCANCODE_F12, "F12", {""}, "Wyz", screenshot},
      {SDL_SCANCODE_F11, "F11", {""}, "Py", browser},
      {SDL_SCANCODE_F12, "F12", {""}, "Py", browser},
      {SDL_SCANCODE_TAB, "Tab", {""}, "P", browser},  // Tab moves the focus
      {SDL_SCANCODE_TAB, "Tab", {""}, "W", pc},
      {SDL_SCANCODE_R, "KeyR", {"M"}, "Py", browser},
      {SDL_SCANCODE_RETURN, "Enter", {""}, "Wy", pc},
      // The break key, the same everywhere, paused or not: Ctrl with Break
      // (Pause, or the Cancel key) whatever else is held, as the BIOS had
      // it; Ctrl-C only without Alt, which makes no ^C.
      {SDL_SCANCODE_C, "KeyC", {"C"}, "Wy", breakKey},
      {SDL_SCANCODE_C, "KeyC", {"C"}, "Pyz", breakKey},
      {SDL_SCANCODE_C, "KeyC", {"SC"}, "P", breakKey},
      {SDL_SCANCODE_C, "KeyC", {"CA"}, "W", pcShortcut},
      {SDL_SCANCODE_C, "KeyC", {"CA"}, "P", pcShortcut},
      {SDL_SCANCODE_PAUSE, "Pause", {"C"}, "W", breakKey},
      {SDL_SCANCODE_PAUSE, "Pause", {"CA"}, "W", breakKey},
      {SDL_SCANCODE_PAUSE, "Pause", {"CA"}, "P", breakKey},
      {SDL_SCANCODE_CANCEL, "Cancel", {"C"}, "Py", breakKey},
      {SDL_SCANCODE_C, "KeyC", {""}, "Wy", pc},
      {SDL_SCANCODE_PAUSE, "Pause", {""}, "Wy", pc},
      // Every other key is the PC's; while paused it is nobody's.
      {SDL_SCANCODE_A, "KeyA", {""}, "Wy", pc},
      {SDL_SCANCODE_A, "KeyA", {""}, "Pyz", dropped},
      {SDL_SCANCODE_ESCAPE, "Escape", {""}, "Wyz", dropped},
      {SDL_SCANCODE_BACKSPACE, "Backspace", {""}, "P", pc},
      {SDL_SCANCODE_END, "End", {""}, "Py", pc},
  };

  for (const Case& c : cases) {
    // Both translations name the same key and the same modifiers.
    const auto fromDom = host::HidKeyOfDomCode(c.dom);
    ASSERT_TRUE(fromDom.has_value()) << Describe(c);
    const host::HidKey fromSdl = host::HidKeyOf(c.sdl);
    ASSERT_EQ(static_cast<int>(*fromDom), static_cast<int>(fromSdl)) << Describe(c);
    const KeyModifiers sdlMods = host::ModifiersOf(c.held.sdl());
    const KeyModifiers domMods = host::ModifiersOfDomBits(c.held.dom());
    ASSERT_EQ(sdlMods.shift, domMods.shift) << Describe(c);
    ASSERT_EQ(sdlMods.ctrl, domMods.ctrl) << Describe(c);
    ASSERT_EQ(sdlMods.alt, domMods.alt) << Describe(c);
    ASSERT_EQ(sdlMods.meta, domMods.meta) << Describe(c);

    const KeyDecision d = host::DecideKey(fromSdl, sdlMods, ContextOf(c.context));
    EXPECT_EQ(d.role, c.expect.role) << Describe(c);
    EXPECT_EQ(d.host, c.expect.host) << Describe(c);
    EXPECT_EQ(d.player, c.expect.player) << Describe(c);
    EXPECT_EQ(d.amount, c.expect.amount) << Describe(c);
    if (ContextOf(c.context).surface == KeySurface::Page) {
      EXPECT_EQ(d.keepFromBrowser, c.expect.keep) << Describe(c);
    }
  }
}

TEST(KeyDecision, ThePageKeepsFromTheBrowserEveryKeyThePcOrThePlayerTakes) {
  std::set<std::string> kept;
  std::istringstream in(host::DomCodesKeptFromBrowser());
  for (std::string code; in >> code;) kept.insert(code);
  for (const char* code : {"Space", "ArrowLeft", "ArrowDown", "PageUp", "Home", "Backspace", "KeyP", "KeyA",
                           "Slash", "Quote", "F1", "F5", "Escape", "Enter", "Numpad5", "Digit0", "Pause"})
    EXPECT_TRUE(kept.count(code)) << code;
  for (const char* code : {"Tab", "F11", "F12"}) EXPECT_FALSE(kept.count(code)) << code;
  for (const std::string& code : kept) EXPECT_TRUE(host::HidKeyOfDomCode(code).has_value()) << code;
}

TEST(KeyDecision, TheKeyListNamesEveryKeyOfItsSurface) {
  const auto text = [](KeySurface s) {
    std::string all;
    for (const auto& row : host::KeyHelp(s)) {
      all += row.keys;
      all += " : ";
      all += row.does;
      all += '\n';
    }
    return all;
  };
  const std::string window = text(KeySurface::Window);
  const std::string page = text(KeySurface::Page);
  for (const char* k : {"Space", "Left, Right", "Down, Up", "Page Up", "Home", "m ", "F1", "Ctrl-C", "Ctrl-Break"}) {
    EXPECT_NE(window.find(k), std::string::npos) << k;
    EXPECT_NE(page.find(k), std::string::npos) << k;
  }
  EXPECT_NE(window.find("F11"), std::string::npos);
  EXPECT_NE(window.find("F12"), std::string::npos);
  EXPECT_EQ(page.find("F11"), std::string::npos);
  EXPECT_EQ(page.find("F12"), std::string::npos);
  EXPECT_NE(page.find("Tab"), std::string::npos);
}

// A held key's repeats become one request, carried out when they stop or
// at most every 150 ms while they go on.
TEST(KeyDecision, AHeldKeysRepeatsMergeIntoOneRequest) {
  const auto decide = [](host::HidKey key, bool paused = false) {
    return host::DecideKey(key, {}, ContextOf(paused ? "Wyz" : "Wy"));
  };
  const std::int64_t ms = 1'000'000;
  host::PlayerRequestMerge merge;

  // The first press after a quiet spell goes at once.
  EXPECT_FALSE(merge.add(decide(host::HidKey::Right)).has_value());
  auto r = merge.take(0);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->action, PlayerAction::SeekBy);
  EXPECT_EQ(r->amount, 5 * kSecond);

  // Repeats 33 ms apart: gathered, then handed over 150 ms after the last request.
  std::int64_t wall = 500 * ms;  // the keyboard's repeat delay
  merge.add(decide(host::HidKey::Right));
  r = merge.take(wall);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->amount, 5 * kSecond);
  int gathered = 0;
  for (int i = 1; i <= 6; ++i) {
    merge.add(decide(host::HidKey::Right));
    ++gathered;
    r = merge.take(wall + i * 33 * ms);
    if (r) break;
  }
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(gathered, 5) << "handed over at the first repeat 150 ms or more after the one before";
  EXPECT_EQ(r->amount, 25 * kSecond);

  // Let go: what is gathered goes at once.
  merge.add(decide(host::HidKey::Right));
  merge.add(decide(host::HidKey::Right));
  EXPECT_FALSE(merge.take(wall + 200 * ms).has_value());
  r = merge.take(wall + 210 * ms, /*released=*/true);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->amount, 10 * kSecond);

  // Back and forth before anything went: nothing to do.
  merge.add(decide(host::HidKey::Left));
  merge.add(decide(host::HidKey::Right));
  EXPECT_FALSE(merge.take(wall + 2000 * ms).has_value());

  // Another kind of request hands back the one waiting.
  merge.add(decide(host::HidKey::Up));
  const auto earlier = merge.add(decide(host::HidKey::PageDown));
  ASSERT_TRUE(earlier.has_value());
  EXPECT_EQ(earlier->action, PlayerAction::SeekBy);
  EXPECT_EQ(earlier->amount, 60 * kSecond);
  merge.add(decide(host::HidKey::PageDown));
  r = merge.take(wall + 4000 * ms);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->action, PlayerAction::JumpSteps);
  EXPECT_EQ(r->amount, 2);

  // Toggles are not gathered.
  EXPECT_FALSE(merge.add(decide(host::HidKey::A + ('p' - 'a'))).has_value());
  EXPECT_FALSE(merge.pending());
  EXPECT_FALSE(decide(host::HidKey::A + ('p' - 'a')).repeats());
  EXPECT_TRUE(decide(host::HidKey::Right).repeats());
  EXPECT_TRUE(decide(host::HidKey::Period, true).repeats());
}

}  // namespace
}  // namespace amber
