// A program the demo runs while a front-end holds the machine to the wall
// clock (as the window does): virtual time follows the wall clock while it
// runs, the screen keeps refreshing, and the program may use the host's
// display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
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

}  // namespace
}  // namespace amber
