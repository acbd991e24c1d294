#include "session/query_options.h"

#include "session/option_table.h"

namespace amber::session {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query component as the browser encodes it: '+' for a blank, %XX for a
// byte; a '%' not followed by two hex digits stands for itself.
std::string Decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Why a name the page does not take is passed over.
std::string NoteFor(const std::string& name) {
  if (FindOption("--" + name, Spelling::CommandLine))
    return Printable(name + ": an option of the command line only (--" + name + "), passed over");
  return Printable(name + ": not an option of this page, passed over");
}

}  // namespace

QueryOptions ReadQueryOptions(std::string_view query) {
  QueryOptions result;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    const std::string name = Decoded(pair.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? std::string() : Decoded(pair.substr(eq + 1));
    const OptionRow* row = FindOption(name, Spelling::Page);
    if (!row) {
      result.notes.push_back(NoteFor(name));
      continue;
    }
    if (auto refusal = GiveValue(*row, value, Spelling::Page, result.options))
      result.refusals.push_back(std::move(*refusal));
  }
  // A stretch that would end before it starts is refused whole: the page
  // then shows the whole program, as with neither given.
  std::vector<std::string> together = CheckTogether(result.options, Spelling::Page);
  if (!together.empty()) {
    result.options.from = {};
    result.options.to = {};
  }
  for (std::string& problem : together) result.refusals.push_back(std::move(problem));
  return result;
}

}  // namespace amber::session
