#pragma once
// What the tests that run against the wall clock share: they are skipped in
// a sanitizer build (whose slowness would only show as missed moments), they
// wait for the program on the events of its trace, never for a while, and
// they act on windows through our X11 helper.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#define AMBER_SKIP_UNDER_SANITIZERS()                                                  \
  do {                                                                                 \
    if (::amber::testing::kSanitized) GTEST_SKIP() << "a wall-clock test: not under the sanitizers"; \
  } while (false)

namespace amber::testing {

#ifdef AMBER_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// How many whole lines of a trace file being written contain every one of
// `parts` (a line still being written does not count).
inline std::size_t TraceLinesWith(const std::string& path, std::initializer_list<std::string_view> parts) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::string_view line(text.data() + start, end - start);
    bool all = true;
    for (const std::string_view part : parts) all = all && line.find(part) != std::string_view::npos;
    count += all ? 1 : 0;
    start = end + 1;
  }
  return count;
}

inline const char* X11Helper() { return AMBER_X11_HELPER; }

}  // namespace amber::testing
