// Stop signals reach the machine being watched; one that comes while none is
// watched stops the next machine watched, and that one only.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/host/common/stop_signals.h"
#include "platform/machine/machine.h"

namespace amber {
namespace {

TEST(StopSignals, AStopReachesOneRunOnly) {
  host::StopSignals signals;
  const int before = host::StopSignals::received();
  // Raised while a machine is watched (it is stopped at once), or between
  // two runs (it is kept for the next machine watched); either way the run
  // after the one it stopped starts clean.
  for (const bool whileWatched : {true, false}) {
    SCOPED_TRACE(whileWatched ? "while a run is watched" : "between two runs");
    machine::Machine stopped;
    if (whileWatched) signals.watch(&stopped);
    std::raise(whileWatched ? SIGTERM : SIGHUP);
    if (!whileWatched) signals.watch(&stopped);
    EXPECT_TRUE(stopped.terminationRequested());
    signals.watch(nullptr);
    machine::Machine next;
    signals.watch(&next);
    EXPECT_FALSE(next.terminationRequested());
    signals.watch(nullptr);
  }
  EXPECT_EQ(host::StopSignals::received() - before, 2);
}

}  // namespace
}  // namespace amber
