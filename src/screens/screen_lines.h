#pragma once
// Fixed blocks of text lines: their lengths checked at compile time, and
// written out one console line each.
#include <cstddef>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace amber {

// A line of a text screen and the length it must have to fill its place.
struct ScreenLine {
  std::string_view text;
  std::size_t length;
};

// True when every line has its length and fits on one 80-column row.
template <std::size_t N>
constexpr bool LinesHaveTheirLengths(const ScreenLine (&lines)[N]) {
  for (const ScreenLine& line : lines)
    if (line.text.size() != line.length || line.length > 80) return false;
  return true;
}

// Writes each line as one console line, top to bottom.
template <std::size_t N>
void WriteLines(const ScreenLine (&lines)[N]) {
  for (const ScreenLine& line : lines) WriteLine(line.text);
}

}  // namespace amber
