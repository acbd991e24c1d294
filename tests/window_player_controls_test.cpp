// The window as a player's controls, on a virtual X server with a player of
// the test's own: what the keys ask of it (a held key's repeats as one
// seek), how a pause holds virtual time still with the timeline up, and how a
// new run's first refresh replaces the picture the old one left.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/common/player_control.h"
#include "platform/host/window/window_front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/video_mode.h"
#include "support/private_display.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

constexpr machine::Nanos kSecond = 1'000'000'000;

// Writes down what it is asked; seeks are refused while `seekable` is off.
class RecordingPlayer final : public host::PlayerControl {
 public:
  bool paused() const override { return paused_; }
  void setPaused(bool paused) override {
    paused_ = paused;
    asked.push_back(paused ? "pause" : "resume");
    if (onPause) onPause();
  }
  host::PlayerRefusal seekTo(machine::Nanos t) override { return note("seekTo " + std::to_string(t / 1'000'000)); }
  host::PlayerRefusal seekBy(machine::Nanos d) override { return note("seekBy " + std::to_string(d / 1'000'000)); }
  host::PlayerRefusal jumpToStep(int n) override { return note("jumpToStep " + std::to_string(n)); }
  host::PlayerRefusal jumpSteps(int d) override { return note("jumpSteps " + std::to_string(d)); }
  host::PlayerRefusal stepRefresh(int d) override { return note("stepRefresh " + std::to_string(d)); }
  bool muted() const override { return muted_; }
  void setMuted(bool m) override {
    muted_ = m;
    asked.push_back(m ? "mute" : "unmute");
  }
  host::PlayerTimeline timeline() const override {
    host::PlayerTimeline t;
    t.now = 20 * kSecond;
    t.length = 100 * kSecond;
    t.step = 2;
    t.stepName = "SecondStep";
    t.paused = paused_;
    t.muted = muted_;
    t.seekable = seekable;
    t.marks = {{1, "FirstStep", 0, true}, {2, "SecondStep", 10 * kSecond, true}, {3, "ThirdStep", 60 * kSecond, false}};
    return t;
  }

  std::vector<std::string> asked;
  bool seekable = true;
  std::function<void()> onPause;

 private:
  host::PlayerRefusal note(std::string what) {
    asked.push_back(std::move(what));
    return seekable ? "" : "no seeking now";
  }
  bool paused_ = false;
  bool muted_ = false;
};

class WindowPlayerControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testing::PrivateDisplay::Available()) server_ = new testing::PrivateDisplay();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_ != nullptr && server_->running()) << "Xvfb did not start";
    host::WindowOptions options;
    options.scale = 1;
    options.sound = false;
    options.screenshotDirectory = dir.path().string();
    window.emplace(options);
    std::string error;
    ASSERT_TRUE(window->open(&error)) << error;
    window->setPlayer(&player);
    pc.machine().setFrontEnd(&*window);
  }
  void TearDown() override {
    pc.machine().setFrontEnd(nullptr);
    window.reset();
  }

  void refresh(machine::Machine& m) { m.advance(m.nextRefreshTime() - m.now()); }
  void refreshes(machine::Machine& m, int n) {
    for (int i = 0; i < n; ++i) refresh(m);
  }
  // n refreshes, the last of them shown: the window skips a refresh that comes
  // a whole period after its moment (a loaded machine, a sanitizer build) and
  // shows the next one that is on time, so more follow while the last was skipped.
  void refreshesLastShown(machine::Machine& m, int n) {
    refreshes(m, n - 1);
    for (int more = 0; more < 600; ++more) {
      const std::uint64_t dropped = window->stats().dropped;
      refresh(m);
      if (window->stats().dropped == dropped) return;
    }
  }
  static SDL_Event KeyEvent(SDL_Window* w, SDL_Scancode code, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.windowID = SDL_GetWindowID(w);
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    return e;
  }
  void push(SDL_Scancode code, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event e = KeyEvent(window->window(), code, repeat, mod);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void fill(testing::TestPc& on, std::uint8_t colour) {
    for (int y = 0; y < 480; ++y) on.video().fillSpan(y, 0, 639, colour);
  }
  // Pixels of the played part of the timeline in the bottom rows of the window.
  int amberAtTheBottom() {
    const host::RgbImage shown = window->captureWindow();
    int count = 0;
    for (int y = shown.height - 60; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        const auto c = shown.at(x, y);
        count += c[0] == 0xFF && c[1] == 0xA8 && c[2] == 0x20;
      }
    return count;
  }

  static inline testing::PrivateDisplay* server_ = nullptr;
  testing::ScratchDir dir{"window-player"};
  testing::TestPc pc;
  RecordingPlayer player;
  std::optional<host::WindowFrontEnd> window;
};

TEST_F(WindowPlayerControls, KeysAskThePlayerAndAHeldKeySeeksOnceToWhereItsRepeatsAddUp) {
  pc.machine().setVideoMode(machine::kMode640x480x16);
  refreshes(pc.machine(), 2);
  push(SDL_SCANCODE_RIGHT);
  for (int i = 0; i < 5; ++i) push(SDL_SCANCODE_RIGHT, /*repeat=*/true);
  push(SDL_SCANCODE_M);
  push(SDL_SCANCODE_M, /*repeat=*/true);  // a toggle acts on the press only
  push(SDL_SCANCODE_PAGEDOWN);
  push(SDL_SCANCODE_PERIOD);  // a refresh step is for a paused player
  push(SDL_SCANCODE_A);
  push(SDL_SCANCODE_C, false, KMOD_LCTRL);
  refresh(pc.machine());
  // The toggle at once; the seek gathered until the jump, another kind, comes.
  EXPECT_EQ(player.asked, (std::vector<std::string>{"mute", "seekBy 30000", "jumpSteps 1"}));
  EXPECT_TRUE(pc.machine().takeBreak());
  auto& keys = pc.machine().keyboard();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.pop()->character, 'a');
  // The overlay came up for the seek and the jump.
  refresh(pc.machine());
  EXPECT_NE(window->overlay(), nullptr);
  EXPECT_GT(amberAtTheBottom(), 100);

  // Home goes to the start; with files being written, seek keys ask nothing
  // and the overlay says so.
  player.asked.clear();
  push(SDL_SCANCODE_HOME);
  refresh(pc.machine());
  EXPECT_EQ(player.asked, (std::vector<std::string>{"seekTo 0"}));
  player.seekable = false;
  player.asked.clear();
  push(SDL_SCANCODE_LEFT);
  push(SDL_SCANCODE_PAGEUP);
  refresh(pc.machine());
  EXPECT_EQ(player.asked, std::vector<std::string>{});
}

TEST_F(WindowPlayerControls, PausedTheWindowHoldsVirtualTimeWithTheTimelineUpUntilResumed) {
  pc.machine().setVideoMode(machine::kMode640x480x16);
  fill(pc, 1);
  refreshes(pc.machine(), 3);
  std::vector<bool> told;
  pc.machine().setPauseObserver([&](bool paused) { told.push_back(paused); });

  // p pauses; the window then holds until p again, which comes from elsewhere
  // while it waits; what the window shows meanwhile is looked at from there.
  int amberWhilePaused = -1;
  player.onPause = [&] {
    if (player.paused()) return;
    amberWhilePaused = amberAtTheBottom();
  };
  push(SDL_SCANCODE_P);
  std::thread resumer([w = window->window()] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    SDL_Event e = KeyEvent(w, SDL_SCANCODE_P);
    SDL_PushEvent(&e);
  });
  const machine::Nanos before = pc.machine().now();
  const machine::Nanos due = pc.machine().nextRefreshTime();
  refresh(pc.machine());
  resumer.join();
  EXPECT_EQ(player.asked, (std::vector<std::string>{"pause", "resume"}));
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_EQ(pc.machine().now(), due) << "virtual time went on past the refresh while paused (from " << before << ")";
  EXPECT_GT(amberWhilePaused, 100) << "the timeline was not up while paused";
  EXPECT_EQ(window->stats().pauses, 1u);
  // Waiting, not spinning: a wake for the key and a few at most for nothing.
  EXPECT_LT(window->stats().pausedWakes, 30u);
  EXPECT_EQ(window->stats().reanchors, 0) << "resuming re-anchored the pacing as a hiccup would";
}

TEST_F(WindowPlayerControls, ANewRunsFirstRefreshReplacesThePictureTheOldRunLeft) {
  // Two runs that make the same number of changes to their screens, so that
  // their frames carry the same generation, with different pictures.
  pc.machine().setVideoMode(machine::kMode640x480x16);
  fill(pc, 4);
  refreshesLastShown(pc.machine(), 3);
  const auto red = window->captureWindow().at(320, 100);
  EXPECT_GT(red[0], 100);
  pc.machine().setFrontEnd(nullptr);

  testing::TestPc next;
  next.machine().setVideoMode(machine::kMode640x480x16);
  fill(next, 2);
  window->runBegins(next.machine());
  EXPECT_EQ(window->captureWindow().at(320, 100), red) << "the old picture went before the new run's came";
  next.machine().setFrontEnd(&*window);
  refreshesLastShown(next.machine(), 3);
  const auto green = window->captureWindow().at(320, 100);
  EXPECT_GT(green[1], 100) << "the new run's picture was taken for the old one";
  EXPECT_LT(green[0], 50);
  next.machine().setFrontEnd(nullptr);
  pc.machine().setFrontEnd(&*window);
}

}  // namespace
}  // namespace amber
