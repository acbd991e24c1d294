/*
 * Turns a query string into options, starting from defaults that hold for whatever the query
 * leaves out. Pairs are cut at '&' and '=' while still encoded, and only then decoded and parsed
 * by name. The parsers signal failure in what they return; the reader turns that into a line for
 * the caller and goes on with the next pair.
 */
#include "platform/host/web/page_options.h"

#include <charconv>

namespace amber::host {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query component as the browser encodes it: '+' for a blank, %XX for a byte.
std::string Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      // "%4a" gives 4 * 16 + 10 = 74, the byte 'J'.
      out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      // A '%' without two hex digits after it stays as it is.
      out.push_back(c);
    }
  }
  return out;
}

// The whole text must be the number: "7x", " 7" and a value too large for T all give nothing.
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A step by its number or its name: 0 when there is none.
int StepNumber(std::string_view nameOrNumber, std::span<const ProgramStep> steps) {
  // A number outside 1 to the step count ends here as 0; it is not tried as a name.
  if (const auto n = WholeNumber<int>(nameOrNumber))
    return *n >= 1 && *n <= static_cast<int>(steps.size()) ? *n : 0;
  // Steps count from 1, so the first entry's name gives 1 and 0 stays free for "none".
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (nameOrNumber == steps[i].name) return static_cast<int>(i) + 1;
  return 0;
}

std::optional<bool> Switch(std::string_view text) {
  if (text == "1" || text == "on" || text == "true" || text == "yes") return true;
  if (text == "0" || text == "off" || text == "false" || text == "no") return false;
  return std::nullopt;
}

}  // namespace

PageOptions ReadPageOptions(std::string_view query, std::span<const ProgramStep> steps,
                            std::vector<std::string>& problems) {
  PageOptions o;
  o.lastStep = static_cast<int>(steps.size());
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Past the last '&' the query becomes empty, which ends the loop.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    const std::string name = Decoded(pair.substr(0, eq));
    // Cut before decoding, so a "%26" or "%3D" in a value cannot split it. A bare name gets an
    // empty value.
    const std::string value = eq == std::string_view::npos ? std::string() : Decoded(pair.substr(eq + 1));
    const auto wrong = [&](std::string_view why) { problems.push_back(name + "=" + value + ": " + std::string(why)); };

    if (name == "seed") {
      // A repeated option overwrites the earlier one; a bad repeat leaves the earlier value
      // standing.
      if (const auto n = WholeNumber<long long>(value))
        o.seed = *n;
      else
        wrong("wants a whole number");
    } else if (name == "from" || name == "to") {
      const int n = StepNumber(value, steps);
      if (n == 0)
        wrong("no such step");
      else
        (name == "from" ? o.firstStep : o.lastStep) = n;
    } else if (name == "core") {
      if (value == "nuked")
        o.core = machine::OplChip::Core::Nuked;
      else if (value == "mame")
        o.core = machine::OplChip::Core::Mame;
      else
        wrong("wants nuked or mame");
    } else if (name == "sound" || name == "autostart") {
      if (const auto on = Switch(value))
        (name == "sound" ? o.sound : o.autostart) = *on;
      else
        wrong("wants 0 or 1");
    } else {
      problems.push_back(name + ": not an option of this page");
    }
  }
  return o;
}

}  // namespace amber::host
