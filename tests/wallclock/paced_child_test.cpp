// A program the demo runs while a front-end holds the machine to the wall
// clock (as the window does): virtual time follows the wall clock while it
// runs, the screen keeps refreshing, and the program may use the host's
// display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/runtime/guest_protocol.h"
#include "platform/runtime/runtime.h"
#include "support/interlude_dir.h"
#include "support/test_pc.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

using machine::Nanos;
using Wall = std::chrono::steady_clock;

// Shows nothing, but keeps each refresh to its moment on the wall clock.
class WallClockPacer : public machine::FrontEnd {
 public:
  bool pacedToWallClock() const override { return true; }
  void reached(machine::Machine& /*m*/, Nanos t) override {
    if (!started_) {
      started_ = true;
      origin_ = Wall::now() - std::chrono::nanoseconds(t);
    }
    ++refreshes;
    std::this_thread::sleep_until(origin_ + std::chrono::nanoseconds(t));
  }
  int refreshes = 0;

 private:
  bool started_ = false;
  Wall::time_point origin_{};
};

TEST(PacedChild, VirtualTimeFollowsTheWallClockWhileItRunsAndItMayUseTheDisplay) {
  AMBER_SKIP_UNDER_SANITIZERS();
  testing::RunDir run;
  testing::ScopedEnv display{"DISPLAY", ":55"};
  run.setViewer("#!/bin/sh\nprintf '%s' \"$DISPLAY\" > display.log\nsleep 0.6\n");
  testing::TestPc pc;
  WallClockPacer pacer;
  pc.machine().setFrontEnd(&pacer);

  const Nanos before = pc.machine().now();
  const auto wallBefore = Wall::now();
  Exec(run.interpreter, "/C orbix.dat");
  const double wallMs = std::chrono::duration<double, std::milli>(Wall::now() - wallBefore).count();
  const double virtualMs = machine::ToMillis(pc.machine().now() - before);
  pc.machine().setFrontEnd(nullptr);

  EXPECT_GE(virtualMs, 600.0) << "virtual time passed with the program's own";
  // Within a couple of refreshes of the wall clock (the start and the end
  // fall between two).
  EXPECT_NEAR(virtualMs, wallMs, 40.0);
  EXPECT_GE(pacer.refreshes, 600 / 15) << "the screen kept refreshing";
  EXPECT_EQ(testing::ReadFile(run.dir.path() / "display.log"), ":55");
}

// Paces only once it shows the run, which it begins to do at a chosen
// refresh, as the player does at the end of a seek.
class ShowsFromAMoment : public machine::FrontEnd {
 public:
  explicit ShowsFromAMoment(Nanos showAt) : showAt_(showAt) {}
  bool pacedToWallClock() const override { return true; }
  void reached(machine::Machine& m, Nanos t) override {
    if (!m.presenting()) {
      if (t < showAt_) return;
      m.setPresenting(true);
      origin_ = Wall::now() - std::chrono::nanoseconds(t);
      shownSince = Wall::now();
    }
    std::this_thread::sleep_until(origin_ + std::chrono::nanoseconds(t));
  }
  Wall::time_point shownSince{};

 private:
  Nanos showAt_;
  Wall::time_point origin_{};
};

TEST(PacedChild, AHoldThatBeganUnseenGoesOnAtTheWallClocksPaceOnceShown) {
  AMBER_SKIP_UNDER_SANITIZERS();
  testing::RunDir run;
  guest::MessageWriter hold(static_cast<std::uint8_t>(guest::Request::Hold));
  const auto& bytes = hold.u32(1500).framed();
  testing::WriteFile(run.dir.path() / "hold.bin", std::string(bytes.begin(), bytes.end()), testing::kPlain);
  run.setViewer("#!/bin/sh\ncat hold.bin >&3\nhead -c 7 <&3 > reply.bin\n");
  testing::TestPc pc;
  pc.machine().setPresenting(false);
  ShowsFromAMoment front(pc.machine().now() + 500 * machine::kNanosPerMilli);
  pc.machine().setFrontEnd(&front);
  Exec(run.interpreter, "/C orbix.dat");
  const auto end = Wall::now();
  pc.machine().setFrontEnd(nullptr);

  ASSERT_TRUE(pc.machine().presenting());
  EXPECT_EQ(testing::ReadFile(run.dir.path() / "reply.bin").value_or("").size(), 7u);
  // The unseen half second passed at once, the rest of the hold at the wall clock's pace.
  const double shownMs = std::chrono::duration<double, std::milli>(end - front.shownSince).count();
  EXPECT_NEAR(shownMs, 1000.0, 100.0);
}

}  // namespace
}  // namespace amber
