/*
 * Steps a fractional read position through each chunk, carrying it and the last sample to the next
 * call, so chunks must arrive in order.
 */
#include "platform/host/window/rate_matcher.h"

#include <cmath>

namespace amber::host {

void RateMatcher::reset() {
  phase_ = 0;
  previous_ = 0;
}

void RateMatcher::process(const std::int16_t* in, std::size_t count, double speed, std::vector<std::int16_t>& out) {
  if (count == 0) return;
  if (speed <= 0) speed = 1;
  const double step = 1.0 / speed;
  const double end = static_cast<double>(count) - 1;
  double p = phase_;
  while (p <= end) {
    const double whole = std::floor(p);
    const double f = p - whole;
    const auto i = static_cast<std::ptrdiff_t>(whole);
    const double a = i < 0 ? previous_ : in[i];
    const double b = in[i + 1 <= static_cast<std::ptrdiff_t>(end) ? i + 1 : i];
    out.push_back(static_cast<std::int16_t>(std::lround(a + (b - a) * f)));
    p += step;
  }
  // A negative phase lies between previous_ and in[0]: four samples left at p = 3.5 give -0.5,
  // halfway between them.
  phase_ = p - static_cast<double>(count);
  previous_ = in[count - 1];
}

}  // namespace amber::host
