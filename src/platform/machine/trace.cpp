#include "platform/machine/trace.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstring>
#include <cstdio>

namespace amber::machine {

namespace {

// Below this many nanoseconds (19 hours and more), t / 1e6 as a double is
// within a hundredth of its last printed decimal of the exact value, so
// printing it with six decimals gives the integer's own digits.
constexpr Nanos kExactMillisLimit = Nanos{1} << 46;

// s as a JSON string literal, quotes included, onto out.
void AppendJsonString(std::string& out, std::string_view s) {
  out.push_back('"');
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          // Bytes outside ASCII are the demo's code page, not UTF-8: escape them.
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendJsonString(out, s);
  return out;
}

namespace {

// Six decimals, as printf's "%.6f" gives them, trailing zeros trimmed so
// that whole milliseconds read as integers.
void AppendTrimmed(std::string& out, const char* digits, std::size_t size) {
  const char* last = digits + size;
  if (std::find(digits, last, '.') != last) {
    while (last > digits && last[-1] == '0') --last;
    if (last > digits && last[-1] == '.') --last;
  }
  out.append(digits, static_cast<std::size_t>(last - digits));
}

void AppendNumber(std::string& out, double v) {
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.6f", v);
  if (n <= 0) {
    out.push_back('0');
    return;
  }
  AppendTrimmed(out, buf, std::min(static_cast<std::size_t>(n), sizeof buf - 1));
}

// A virtual time in milliseconds, six decimals: the same text as the double
// t / 1e6 printed so, made from the integer (every event has one; a window
// run traces thousands a second, and printf would be most of their cost).
void AppendMillis(std::string& out, Nanos t) {
  if (t < 0 || t >= kExactMillisLimit) {
    AppendNumber(out, ToMillis(t));
    return;
  }
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + 24, t / 1000000);
  if (ec != std::errc()) {
    AppendNumber(out, ToMillis(t));
    return;
  }
  *end++ = '.';
  std::int64_t fraction = t % 1000000;
  for (int d = 5; d >= 0; --d) {
    end[d] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  end += 6;
  AppendTrimmed(out, buf, static_cast<std::size_t>(end - buf));
}

void AppendValue(std::string& out, const TraceField::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *i);
    out.append(buf, ec == std::errc() ? static_cast<std::size_t>(end - buf) : 0);
  } else if (const auto* d = std::get_if<double>(&v)) {
    AppendNumber(out, *d);
  } else if (const auto* b = std::get_if<bool>(&v)) {
    out += *b ? "true" : "false";
  } else {
    AppendJsonString(out, std::get<std::string>(v));
  }
}

}  // namespace

const TraceField::Value* TraceEvent::find(std::string_view name) const {
  for (const auto& [n, v] : fields)
    if (n == name) return &v;
  return nullptr;
}

std::int64_t TraceEvent::integer(std::string_view name) const {
  const auto* v = find(name);
  if (!v) return 0;
  if (const auto* i = std::get_if<std::int64_t>(v)) return *i;
  return 0;
}

std::string TraceEvent::text(std::string_view name) const {
  const auto* v = find(name);
  if (!v) return {};
  if (const auto* s = std::get_if<std::string>(v)) return *s;
  return {};
}

void Trace::event(Nanos time, std::string_view ev, std::initializer_list<TraceField> fields) {
  if (!enabled()) return;
  if (sink_ != nullptr) {
    // One buffer for every line, so that a line costs no allocation.
    std::string& line = line_;
    line.assign("{\"t\":");
    AppendMillis(line, time);
    line += ",\"ev\":";
    AppendJsonString(line, ev);
    for (const TraceField& f : fields) {
      line += ',';
      AppendJsonString(line, f.name);
      line += ':';
      AppendValue(line, f.value);
    }
    line += "}\n";
    sink_->write(line);
  }
  if (keep_) {
    TraceEvent e;
    e.time = time;
    e.ev = std::string(ev);
    e.fields.reserve(fields.size());
    for (const TraceField& f : fields) e.fields.emplace_back(std::string(f.name), f.value);
    events_.push_back(std::move(e));
  }
}

std::vector<TraceEvent> Trace::eventsOf(std::string_view ev) const {
  std::vector<TraceEvent> out;
  for (const TraceEvent& e : events_)
    if (e.ev == ev) out.push_back(e);
  return out;
}

}  // namespace amber::machine
