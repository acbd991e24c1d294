/*
 * Splits a screenshot request at its first colon into a time in milliseconds and a file name.
 */
#include "platform/host/common/options.h"

#include <charconv>

namespace amber::host {

std::optional<Screenshot> ParseScreenshotOption(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return std::nullopt;
  double ms = 0;
  const char* first = text.data();
  const char* last = text.data() + colon;
  const auto [end, ec] = std::from_chars(first, last, ms);
  // The number must reach the colon exactly: "12x:a.png" stops at the x and is refused.
  if (ec != std::errc() || end != last || ms < 0) return std::nullopt;
  return Screenshot{static_cast<machine::Nanos>(ms * static_cast<double>(machine::kNanosPerMilli)),
                    text.substr(colon + 1)};
}

}  // namespace amber::host
