#include "platform/machine/trace.h"

#include <cinttypes>
#include <cstring>
#include <cstdio>

namespace amber::machine {

std::string JsonString(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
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
  return out;
}

namespace {

std::string FormatNumber(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s(buf);
  // Trim trailing zeros so that whole milliseconds read as integers.
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

std::string FormatValue(const TraceField::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return FormatNumber(*d);
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  return JsonString(std::get<std::string>(v));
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
    std::string line = "{\"t\":" + FormatNumber(ToMillis(time)) + ",\"ev\":" + JsonString(ev);
    for (const TraceField& f : fields) {
      line += ',';
      line += JsonString(f.name);
      line += ':';
      line += FormatValue(f.value);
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
