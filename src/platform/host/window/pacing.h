#pragma once
// The host's monotonic clock and sleeps on it, for pacing the window (the
// pacer itself is common to the front-ends: platform/host/common/pacer.h).
#include <cstdint>

#include "platform/host/common/pacer.h"

namespace amber::host {

// The host's monotonic clock in nanoseconds, and a sleep until a point on it.
std::int64_t WallNanos();
// Asks the kernel to wake this thread's sleeps within a microsecond of their time.
void TightenTimerSlack();
// Sleeps (never spins) until WallNanos() >= when; returns at once if it already is.
void SleepUntilWall(std::int64_t when);

}  // namespace amber::host
