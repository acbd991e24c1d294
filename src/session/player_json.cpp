/*
 * Builds JSON by appending to strings. PlayerStateJson writes the keys and punctuation as
 * literals, sends times through Millis and names through JsonString, where the escaping is done.
 * JsonStrings makes its array from the same JsonString. A new field has to bring its own comma and
 * quoted key.
 */
#include "session/player_json.h"

#include <cstdio>

namespace amber::session {
namespace {

std::string Millis(machine::Nanos t) {
  char text[32];
  // Rounds to three decimals, whole microseconds: 1234567 ns gives "1.235".
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t) / static_cast<double>(machine::kNanosPerMilli));
  return text;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out(1, '"');
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte above 0x7F is negative; without the cast it would pass
    // the test below 0x20 and be escaped instead of copied.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string JsonStrings(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    out += JsonString(texts[i]);
  }
  out += ']';
  return out;
}

std::string PlayerStateJson(const host::PlayerTimeline& t, long long seed, bool ended) {
  std::string out = "{\"now\":" + Millis(t.now) + ",\"length\":" + Millis(t.length) +
                    ",\"step\":" + std::to_string(t.step) + ",\"stepName\":" + JsonString(t.stepName) +
                    ",\"paused\":" + Bool(t.paused) + ",\"muted\":" + Bool(t.muted) + ",\"seekable\":" +
                    Bool(t.seekable) + ",\"spaceGoesToPc\":" + Bool(t.spaceGoesToPc) +
                    ",\"seed\":" + std::to_string(seed) + ",\"ended\":" + Bool(ended) + ",\"marks\":[";
  for (std::size_t i = 0; i < t.marks.size(); ++i) {
    const host::TimelineMark& m = t.marks[i];
    if (i > 0) out += ',';
    out += '{';
    out += "\"step\":" + std::to_string(m.step) + ",\"name\":" + JsonString(m.name) + ",\"at\":" + Millis(m.at) +
           ",\"exact\":" + Bool(m.exact) + "}";
  }
  out += "]}";
  return out;
}

}  // namespace amber::session
