#pragma once
#include <cstdint>
#include <initializer_list>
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

// Where the trace's lines go (the host's trace file).
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // One event as a line of JSON, its line break included.
  virtual void write(std::string_view line) = 0;
  virtual void flush() {}
};

// The platform's event log: JSON Lines to a sink, and optionally kept in
// memory for tests. Disabled (costing nothing) unless one of the two is on.
class Trace {
 public:
  void setSink(TraceSink* sink) { sink_ = sink; }
  void keepInMemory(bool keep) { keep_ = keep; }
  void setMuted(bool muted) { muted_ = muted; }
  bool enabled() const { return !muted_ && (sink_ != nullptr || keep_); }

  void event(Nanos time, std::string_view ev, std::initializer_list<TraceField> fields = {});

  const std::vector<TraceEvent>& events() const { return events_; }
  std::vector<TraceEvent> eventsOf(std::string_view ev) const;
  void flush() {
    if (sink_ != nullptr) sink_->flush();
  }

 private:
  TraceSink* sink_ = nullptr;
  bool keep_ = false;
  bool muted_ = false;
  std::vector<TraceEvent> events_;
  std::string line_;
};

// JSON string literal of s (quotes included).
std::string JsonString(std::string_view s);

}  // namespace amber::machine
