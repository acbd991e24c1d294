#pragma once
// The text screens' and the interlude's story as the trace tells it: mode
// sets, console lines, waits, environment lookups, program runs and screen
// clears, one string each, for comparing with the expected order.
//
// An expected console line is either "console <text>" or, for a line whose
// wording is free and only its length binds, "console #<length>"; the actual
// line at that place is then rendered the same way.
#include <string>
#include <vector>

#include "platform/machine/trace.h"

namespace amber::testing {

struct ScriptRow {
  const char* text;  // null: our own wording, only the length binds
  std::size_t length;
};

inline std::string ExpectedConsole(const ScriptRow& row) {
  return row.text ? "console " + std::string(row.text) : "console #" + std::to_string(row.length);
}

inline std::vector<std::string> ScriptOf(const std::vector<machine::TraceEvent>& events,
                                         const std::vector<std::string>& expected, std::size_t fromEvent = 0) {
  std::vector<std::string> script;
  for (std::size_t i = fromEvent; i < events.size(); ++i) {
    const machine::TraceEvent& e = events[i];
    if (e.ev == "console") {
      const std::size_t at = script.size();
      const bool lengthOnly = at < expected.size() && expected[at].rfind("console #", 0) == 0;
      script.push_back(lengthOnly ? "console #" + std::to_string(e.text("text").size()) : "console " + e.text("text"));
    } else if (e.ev == "delay") {
      script.push_back("delay " + std::to_string(e.integer("ms")));
    } else if (e.ev == "mode") {
      script.push_back("mode " + std::to_string(e.integer("mode")));
    } else if (e.ev == "env") {
      script.push_back("env " + e.text("name"));
    } else if (e.ev == "exec") {
      script.push_back("exec " + e.text("program") + " " + e.text("tail"));
    } else if (e.ev == "graph" && e.text("op") == "ClearDevice") {
      script.push_back("graph ClearDevice");
    }
  }
  return script;
}

}  // namespace amber::testing
