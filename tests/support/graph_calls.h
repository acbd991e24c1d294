#pragma once
// The graphics calls a program made, read back from the trace as short lines
// such as "MoveTo 418 239" or "OutText 368 189 Real 3D Vectors", for tests
// that check which calls a scene makes and in what order.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/machine/trace.h"

namespace amber::testing {

inline std::string CallLine(const machine::TraceEvent& e) {
  std::string line = e.text("op");
  for (const auto& [name, value] : e.fields) {
    if (name == "op") continue;
    line += ' ';
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string>)
            line += v;
          else if constexpr (std::is_same_v<V, bool>)
            line += v ? "true" : "false";
          else
            line += std::to_string(v);
        },
        value);
  }
  return line;
}

// The graphics calls among the trace's events from index `from` on.
inline std::vector<std::string> GraphCalls(const machine::Trace& trace, std::size_t from = 0) {
  std::vector<std::string> calls;
  const auto& events = trace.events();
  for (std::size_t i = from; i < events.size(); ++i)
    if (events[i].ev == "graph") calls.push_back(CallLine(events[i]));
  return calls;
}

}  // namespace amber::testing
