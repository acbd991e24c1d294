#pragma once
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/machine/clock.h"

namespace amber::machine {

// One field of a trace event.
struct TraceField {
  using Value = std::variant<std::int64_t, double, std::string, bool>;
  std::string_view name;
  Value value;

  TraceField(std::string_view n, int v) : name(n), value(static_cast<std::int64_t>(v)) {}
  TraceField(std::string_view n, std::int64_t v) : name(n), value(v) {}
  TraceField(std::string_view n, double v) : name(n), value(v) {}
  TraceField(std::string_view n, std::string_view v) : name(n), value(std::string(v)) {}
  TraceField(std::string_view n, const char* v) : name(n), value(std::string(v)) {}
  TraceField(std::string_view n, bool v) : name(n), value(v) {}
};

// A recorded event: its virtual time, its kind and its fields.
struct TraceEvent {
  Nanos time = 0;
  std::string ev;
  std::vector<std::pair<std::string, TraceField::Value>> fields;

  const TraceField::Value* find(std::string_view name) const;
  std::int64_t integer(std::string_view name) const;  // 0 when absent or not an integer
  std::string text(std::string_view name) const;      // "" when absent or not a string
};

// The platform's event log: JSON Lines to a file, and optionally kept in memory
// for tests. Disabled (costing nothing) unless one of the two is switched on.
class Trace {
 public:
  void openFile(const std::string& path);  // throws std::runtime_error on failure
  void keepInMemory(bool keep) { keep_ = keep; }
  void setMuted(bool muted) { muted_ = muted; }
  bool enabled() const { return !muted_ && (file_ || keep_); }

  void event(Nanos time, std::string_view ev, std::initializer_list<TraceField> fields = {});

  const std::vector<TraceEvent>& events() const { return events_; }
  std::vector<TraceEvent> eventsOf(std::string_view ev) const;
  void flush();
  // Why the trace file could not be written in full (the disk full, ...);
  // empty while all is well. Writing stops at the first failure.
  const std::string& error() const { return error_; }

 private:
  void checkFile();

  std::unique_ptr<std::ofstream> file_;
  std::string path_;
  std::string error_;
  bool keep_ = false;
  bool muted_ = false;
  std::vector<TraceEvent> events_;
};

// JSON string literal of s (quotes included).
std::string JsonString(std::string_view s);

}  // namespace amber::machine
