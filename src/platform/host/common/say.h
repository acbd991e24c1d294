#pragma once
#include <cstdio>
#include <string_view>

namespace amber::host {

// What every line the program writes to standard error starts with.
inline constexpr std::string_view kMessagePrefix = "amber-horizon: ";

// One line on standard error, with the program's prefix.
inline void Say(std::string_view what) {
  std::fprintf(stderr, "%.*s%.*s\n", static_cast<int>(kMessagePrefix.size()), kMessagePrefix.data(),
               static_cast<int>(what.size()), what.data());
}

}  // namespace amber::host
