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

  // Watched: the machine is stopped at once.
  machine::Machine first;
  signals.watch(&first);
  std::raise(SIGTERM);
  EXPECT_TRUE(first.terminationRequested());
  signals.watch(nullptr);
  machine::Machine afterDelivered;
  signals.watch(&afterDelivered);
  EXPECT_FALSE(afterDelivered.terminationRequested());

  // Between two runs: kept for the next machine watched, and not for the one after.
  signals.watch(nullptr);
  std::raise(SIGHUP);
  machine::Machine next;
  signals.watch(&next);
  EXPECT_TRUE(next.terminationRequested());
  signals.watch(nullptr);
  machine::Machine later;
  signals.watch(&later);
  EXPECT_FALSE(later.terminationRequested());
  signals.watch(nullptr);

  EXPECT_EQ(host::StopSignals::received() - before, 2);
}

}  // namespace
}  // namespace amber
