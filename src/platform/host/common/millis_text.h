#pragma once
#include <cstdio>
#include <string>

#include "platform/machine/clock.h"

namespace amber::host {

// A virtual time as milliseconds for a message: as many decimals as it needs,
// at most three ("20000", "14.268", "0.5"). Made from the integer nanoseconds,
// not a double, so that it reads the same on every build.
inline std::string MillisText(machine::Nanos t) {
  const bool negative = t < 0;
  // Rounded to the microsecond.
  const long long micros = ((negative ? -t : t) + 500) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%03lld", negative ? "-" : "", micros / 1000, micros % 1000);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace amber::host
