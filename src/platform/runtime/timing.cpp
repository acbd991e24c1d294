#include <cmath>

#include "platform/runtime/runtime_state.h"

namespace amber::runtime {

// The generator: seed := seed * 134775813 + 1 (mod 2^32); an integer below n
// is the high half of seed * n, a real is seed / 2^32.
namespace {
constexpr std::uint32_t kMultiplier = 134775813u;
}

void Runtime::randomize() {
  // Seeded from the time of day as DOS reports it: hours, minutes, seconds
  // and hundredths packed into one 32-bit word.
  const double t = machine_.timeOfDaySeconds();
  const auto hundredthsOfDay = static_cast<std::uint32_t>(t * 100.0);
  const std::uint32_t hours = hundredthsOfDay / 360000;
  const std::uint32_t minutes = hundredthsOfDay / 6000 % 60;
  const std::uint32_t seconds = hundredthsOfDay / 100 % 60;
  const std::uint32_t hundredths = hundredthsOfDay % 100;
  randSeed_ = ((hours << 8 | minutes) << 16) | (seconds << 8 | hundredths);
  machine_.advance(machine_.costs().biosCall);
}

std::int16_t Runtime::random(std::int16_t n) {
  machine_.draw(machine_.costs().randomCall);
  randSeed_ = randSeed_ * kMultiplier + 1u;
  if (n <= 0) return 0;
  return static_cast<std::int16_t>((static_cast<std::uint64_t>(randSeed_) * static_cast<std::uint64_t>(n)) >> 32);
}

double Runtime::randomReal() {
  machine_.draw(machine_.costs().randomCall);
  randSeed_ = randSeed_ * kMultiplier + 1u;
  return static_cast<double>(randSeed_) / 4294967296.0;
}

}  // namespace amber::runtime

namespace amber {

using runtime::CurrentRuntime;

void Delay(std::uint16_t ms) {
  machine::Machine& m = CurrentRuntime().machine();
  m.traceEvent("delay", {{"ms", static_cast<int>(ms)}});
  m.advance(static_cast<machine::Nanos>(ms) * machine::kNanosPerMilli);
}

bool KeyPressed() {
  machine::Machine& m = CurrentRuntime().machine();
  m.draw(m.costs().keyTest);
  return m.keyboard().waiting();
}

void Randomize() { CurrentRuntime().randomize(); }
std::int16_t Random(std::int16_t n) { return CurrentRuntime().random(n); }
double RandomReal() { return CurrentRuntime().randomReal(); }

double Sin(double radians) {
  machine::Machine& m = CurrentRuntime().machine();
  m.draw(m.costs().realMaths);
  return std::sin(radians);
}

double Cos(double radians) {
  machine::Machine& m = CurrentRuntime().machine();
  m.draw(m.costs().realMaths);
  return std::cos(radians);
}

std::int32_t Trunc(double value) {
  if (!(value > -2147483648.0 && value < 2147483648.0)) return value > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<std::int32_t>(value);
}

}  // namespace amber
