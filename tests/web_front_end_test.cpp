// The web page's front-end on a headless machine, with a page of the test's
// own: its pacing to the page's clock, its free runs to a target, the
// pictures and the sound it hands over, its keys. (The page's options are
// the option table's: tests/option_table_test.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/run_demo.h"
#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/web/web_front_end.h"
#include "platform/host/window/key_map.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using host::WebFrontEnd;
using machine::kNanosPerMilli;
using machine::Nanos;

// A page whose clock moves only when the run sleeps (it wakes exactly when
// asked) or when the test moves it; it notes everything the run hands over.
class FakePage final : public host::PageLink {
 public:
  struct Sound {
    std::int64_t first;
    std::size_t count;
  };
  std::int64_t clock = 1'000'000'000;  // the page has been open a second
  std::int64_t tickPerLook = 0;        // how far the clock moves each time the run looks at it
  std::vector<std::int64_t> sleeps;    // the wall times the run slept until
  std::vector<Nanos> shownAt;          // virtual time of each refresh put on display
  std::vector<Sound> sounds;
  int holds = 0;
  bool endedSaid = false;
  std::function<void()> onHold;        // what the page does while the run is held
  const WebFrontEnd* web = nullptr;

  std::int64_t nowNanos() override {
    clock += tickPerLook;
    return clock;
  }
  void sleepUntil(std::int64_t wall) override {
    sleeps.push_back(wall);
    if (wall > clock) clock = wall;
  }
  void hold() override {
    ++holds;
    if (!onHold) throw std::logic_error("the run was held, and the page has nothing to go on with");
    onHold();
  }
  void frameShown() override { shownAt.push_back(web->shownTime()); }
  void sound(const std::int16_t* /*samples*/, std::size_t count, std::int64_t first) override {
    sounds.push_back({first, count});
  }
  void ended() override { endedSaid = true; }
};

struct WebRig {
  testing::TestPc pc;
  FakePage page;
  WebFrontEnd web{page, {.sound = true}};
  WebRig() {
    page.web = &web;
    pc.machine().setFrontEnd(&web);
  }
  ~WebRig() { pc.machine().setFrontEnd(nullptr); }
  machine::Machine& machine() { return pc.machine(); }
  Nanos period() { return static_cast<Nanos>(1e9 / pc.machine().video().mode().refreshHz + 0.5); }
};

TEST(WebFrontEnd, PlayingEachRefreshWaitsForItsMomentOnThePageClockThenGoesOnDisplay) {
  WebRig r;
  r.web.playPaced();
  const std::int64_t opened = r.page.clock;
  r.machine().advance(500 * kNanosPerMilli);

  // The first refresh anchors the clock; every later one sleeps until its own
  // moment: a refresh period of wall time after the one before.
  ASSERT_GE(r.page.shownAt.size(), 30u);
  ASSERT_EQ(r.page.sleeps.size(), r.page.shownAt.size() - 1);
  for (std::size_t i = 0; i < r.page.sleeps.size(); ++i) {
    const Nanos virtualSinceFirst = r.page.shownAt[i + 1] - r.page.shownAt[0];
    EXPECT_EQ(r.page.sleeps[i] - opened, virtualSinceFirst) << "refresh " << i + 1;
  }
  // Every refresh went on display, one after the other.
  for (std::size_t i = 1; i < r.page.shownAt.size(); ++i)
    EXPECT_EQ(r.page.shownAt[i] - r.page.shownAt[i - 1], r.period());
  EXPECT_EQ(r.web.stats().reanchors, 0);
}

TEST(WebFrontEnd, APageThatFellBehindIsNotCaughtUpInARush) {
  WebRig r;
  r.web.playPaced();
  r.machine().advance(100 * kNanosPerMilli);
  const std::size_t sleptBefore = r.page.sleeps.size();
  // The tab was hidden for a while: its clock jumped.
  r.page.clock += 2'000 * kNanosPerMilli;
  r.machine().advance(100 * kNanosPerMilli);
  EXPECT_EQ(r.web.stats().reanchors, 1);
  // One refresh right away, then the run is paced again from there.
  const std::size_t slept = r.page.sleeps.size() - sleptBefore;
  EXPECT_GE(slept, 4u);
  for (std::size_t i = sleptBefore + 1; i < r.page.sleeps.size(); ++i)
    EXPECT_EQ(r.page.sleeps[i] - r.page.sleeps[i - 1], r.period());
}

TEST(WebFrontEnd, TheSoundGoesToThePageAsOneStreamNumberedFromTheStartOfTheRun) {
  WebRig r;
  r.web.playPaced();
  r.machine().advance(300 * kNanosPerMilli);
  ASSERT_FALSE(r.page.sounds.empty());
  EXPECT_EQ(r.page.sounds.front().first, 0);
  std::int64_t next = 0;
  for (const FakePage::Sound& s : r.page.sounds) {
    EXPECT_EQ(s.first, next);
    next = s.first + static_cast<std::int64_t>(s.count);
  }
  // Up to the last refresh, at the chip's rate.
  EXPECT_EQ(next, machine::OplChip::SampleIndexAt(r.page.shownAt.back()));
}

TEST(WebFrontEnd, AFreeRunHoldsWithThePictureOfItsTargetOnDisplay) {
  WebRig r;
  std::vector<Nanos> heldShowing;
  std::size_t sleptWhileFree = 0;
  const Nanos targets[] = {250 * kNanosPerMilli, 600 * kNanosPerMilli};
  r.web.runFreeTo(targets[0]);
  r.page.onHold = [&] {
    heldShowing.push_back(r.web.shownTime());
    if (heldShowing.size() < 2) {
      r.web.runFreeTo(targets[1]);
    } else {
      sleptWhileFree = r.page.sleeps.size();
      r.web.playPaced();
    }
  };
  r.machine().advance(1'000 * kNanosPerMilli);

  ASSERT_EQ(heldShowing.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The refresh on display at the target: the last one at or before it.
    EXPECT_LE(heldShowing[i], targets[i]);
    EXPECT_GT(heldShowing[i] + r.period(), targets[i]);
  }
  // Free, nothing waited for the page's clock; played, the rest did.
  EXPECT_EQ(sleptWhileFree, 0u);
  EXPECT_GT(r.page.sleeps.size(), 20u);
  EXPECT_GT(r.web.stats().shown, 60u);
}

TEST(WebFrontEnd, ALongFreeRunStillGivesThePageATurnEveryFiftyMilliseconds) {
  WebRig r;
  r.page.tickPerLook = 3 * kNanosPerMilli;  // the page's clock moves on as the run works
  r.web.runFreeTo(10'000 * kNanosPerMilli);
  const std::int64_t start = r.page.clock;
  r.machine().advance(5'000 * kNanosPerMilli);
  const double wallMs = static_cast<double>(r.page.clock - start) / 1e6;
  ASSERT_GT(wallMs, 500.0);
  const double turns = static_cast<double>(r.page.sleeps.size());
  // A turn once 50 ms have gone by (the clock moves 3 ms a look), no more often.
  EXPECT_GE(turns, wallMs / 56.0 - 1);
  EXPECT_LE(turns, wallMs / 50.0 + 1);
  EXPECT_EQ(r.page.holds, 0);
}

TEST(WebFrontEnd, TheEndOfTheRunShowsTheLastPictureAndTellsThePage) {
  WebRig r;
  r.web.playPaced();
  r.machine().advance(100 * kNanosPerMilli);
  r.web.finish(r.machine());
  EXPECT_TRUE(r.page.endedSaid);
  EXPECT_TRUE(r.web.ended());
  EXPECT_FALSE(r.web.wantsFrame(r.machine().nextRefreshTime()));
  EXPECT_FALSE(r.web.awaitInput(r.machine()));
}

TEST(WebFrontEnd, TheRgbaOfThePictureOnDisplayHasEachRowInTheDacColoursItWasDrawnIn) {
  WebRig r;
  r.web.playPaced();
  machine::Machine& m = r.machine();
  m.setVideoMode(0x12);  // 640x480x16: 525 lines a refresh, of which the last 480 show rows 0..479
  for (int y = 0; y < 480; ++y) m.video().fillSpan(y, 0, 639, 1);
  m.waitForRetrace();
  // Colour 1 changes while the beam draws row 200.
  const Nanos period = r.period();
  m.advance(period * (525 - 480 + 200) / 525);
  m.video().setDac(1, {0, 42, 0});
  m.waitForRetrace();

  ASSERT_TRUE(r.web.hasShown());
  const machine::Frame& frame = r.web.shown();
  ASSERT_FALSE(frame.dacChanges.empty()) << "the change came between refreshes";
  const auto& rgba = r.web.shownRgba();
  const host::RgbImage rgb = host::FrameToRgb(frame);
  ASSERT_EQ(rgba.size(), static_cast<std::size_t>(frame.width * frame.height * 4));
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const auto i = static_cast<std::size_t>(y * frame.width + x);
      const auto want = rgb.at(x, y);
      ASSERT_EQ(rgba[i * 4], want[0]) << x << "," << y;
      ASSERT_EQ(rgba[i * 4 + 1], want[1]) << x << "," << y;
      ASSERT_EQ(rgba[i * 4 + 2], want[2]) << x << "," << y;
      ASSERT_EQ(rgba[i * 4 + 3], 0xFF);
    }
  }
  // Above the change the default blue, from it down the new green.
  const auto row = [&](int y) { return static_cast<std::size_t>(y * frame.width) * 4; };
  EXPECT_EQ(rgba[row(199) + 1], 0);
  EXPECT_EQ(rgba[row(199) + 2], machine::Expand6To8(42));
  EXPECT_EQ(rgba[row(200) + 1], machine::Expand6To8(42));
  EXPECT_EQ(rgba[row(200) + 2], 0);
}

// The page's keys, by their KeyboardEvent.code, make the same BIOS buffer
// entries as the window's for the same key.
TEST(WebFrontEnd, KeysOfThePageAreTheWindowsKeys) {
  struct Case {
    const char* code;
    SDL_Scancode sdl;
  };
  const Case cases[] = {
      {"KeyA", SDL_SCANCODE_A},           {"KeyQ", SDL_SCANCODE_Q},
      {"KeyZ", SDL_SCANCODE_Z},           {"Digit1", SDL_SCANCODE_1},
      {"Digit0", SDL_SCANCODE_0},         {"Digit2", SDL_SCANCODE_2},
      {"Enter", SDL_SCANCODE_RETURN},     {"Escape", SDL_SCANCODE_ESCAPE},
      {"Backspace", SDL_SCANCODE_BACKSPACE}, {"Space", SDL_SCANCODE_SPACE},
      {"Quote", SDL_SCANCODE_APOSTROPHE}, {"Backquote", SDL_SCANCODE_GRAVE},
      {"BracketLeft", SDL_SCANCODE_LEFTBRACKET}, {"Slash", SDL_SCANCODE_SLASH},
      {"ArrowLeft", SDL_SCANCODE_LEFT},   {"PageDown", SDL_SCANCODE_PAGEDOWN},
      {"Delete", SDL_SCANCODE_DELETE},    {"F1", SDL_SCANCODE_F1},
      {"F10", SDL_SCANCODE_F10},          {"F9", SDL_SCANCODE_F9},
      {"Numpad7", SDL_SCANCODE_KP_7},     {"Numpad0", SDL_SCANCODE_KP_0},
      {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD}, {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
      {"NumpadAdd", SDL_SCANCODE_KP_PLUS}, {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
  };
  struct Mods {
    host::KeyModifiers page;
    Uint16 window;
  };
  const Mods mods[] = {
      {{}, KMOD_NONE},
      {{.shift = true}, KMOD_LSHIFT},
      {{.ctrl = true}, KMOD_LCTRL},
      {{.alt = true}, KMOD_LALT},
      {{.capsLock = true}, KMOD_CAPS},
      {{.numLock = true}, KMOD_NUM},
      {{.shift = true, .numLock = true}, static_cast<Uint16>(KMOD_LSHIFT | KMOD_NUM)},
  };
  WebRig r;
  for (const Case& c : cases) {
    for (const Mods& m : mods) {
      // Alt+Enter is fullscreen, in the page as in the window: not the PC's.
      if ((c.sdl == SDL_SCANCODE_RETURN || c.sdl == SDL_SCANCODE_KP_ENTER) && m.window == KMOD_LALT) continue;
      r.machine().keyboard().clear();
      const bool taken = r.web.keyDown(r.machine(), c.code, m.page) != 0;
      const auto want = host::TranslateKey(c.sdl, m.window);
      const auto got = r.machine().keyboard().pop();
      ASSERT_EQ(taken, want.has_value()) << c.code << " mod " << m.window;
      ASSERT_EQ(got.has_value(), want.has_value()) << c.code << " mod " << m.window;
      if (!want) continue;
      EXPECT_EQ(got->scanCode, want->scanCode) << c.code << " mod " << m.window;
      EXPECT_EQ(got->character, want->character) << c.code << " mod " << m.window;
    }
  }
  // Keys the PC did not have, and the modifiers themselves, make nothing.
  for (const char* code : {"ShiftLeft", "ControlRight", "MetaLeft", "CapsLock", "F13", "Key", "KeyAA", "Numpad10", ""}) {
    EXPECT_EQ(r.web.keyDown(r.machine(), code, {}), 0) << code;
    EXPECT_FALSE(r.machine().keyboard().waiting()) << code;
  }
  // F11 and F12 stay the browser's in a page.
  for (const char* code : {"F11", "F12"}) {
    EXPECT_EQ(r.web.keyDown(r.machine(), code, {}), 0) << code;
    EXPECT_FALSE(r.machine().keyboard().waiting()) << code;
  }
  // Ctrl-C and Ctrl-Pause are the break key, not a key in the buffer.
  for (const char* code : {"KeyC", "Pause"}) {
    EXPECT_EQ(r.web.keyDown(r.machine(), code, {.ctrl = true}), 1) << code;
    EXPECT_TRUE(r.machine().takeBreak()) << code;
    EXPECT_FALSE(r.machine().keyboard().waiting()) << code;
  }
}

}  // namespace
}  // namespace amber
