/*
 * Turns an optional seed into seconds after midnight, taking the host's local time when there is
 * none, and back.
 */
#include "session/time_of_day.h"

#include <cmath>
#include <ctime>

namespace amber::session {
namespace {

constexpr long long kSecondsPerDay = 86400;

}  // namespace

double FixedTimeOfDay(std::optional<long long> seed) {
  // The second remainder brings negative seeds into the day: -1 gives 86399.
  if (seed) return static_cast<double>(((*seed % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<double>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

long long SeedOfTimeOfDay(double seconds) { return std::llround(seconds); }

}  // namespace amber::session
