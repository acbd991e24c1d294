#pragma once
#include <cstdint>

namespace amber::machine {

// Emulated time in integer nanoseconds since the machine was switched on.
// Nothing here ever looks at the host's clock.
using Nanos = std::int64_t;

constexpr Nanos kNanosPerMicro = 1'000;
constexpr Nanos kNanosPerMilli = 1'000'000;
constexpr Nanos kNanosPerSecond = 1'000'000'000;

constexpr double ToMillis(Nanos t) { return static_cast<double>(t) / static_cast<double>(kNanosPerMilli); }

class VirtualClock {
 public:
  Nanos now() const { return now_; }
  void advanceTo(Nanos t) {
    if (t > now_) now_ = t;
  }

 private:
  Nanos now_ = 0;
};

}  // namespace amber::machine
