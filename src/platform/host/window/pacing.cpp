#include "platform/host/window/pacing.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace amber::host {

std::int64_t WallNanos() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void TightenTimerSlack() {
  // The kernel may otherwise let a timed sleep overrun by up to 50 us to
  // group wake-ups; 1 us keeps the refreshes on their marks.
  prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL);
}

void SleepUntilWall(std::int64_t when) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(when / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(when % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace amber::host
