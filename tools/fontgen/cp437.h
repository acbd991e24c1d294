#pragma once
// Code page 437: the character set of the PC's video BIOS and text mode.
#include <array>
#include <cstdint>

namespace amber::fontgen {

// The Unicode code point shown for each code page 437 byte. Code 0 has no
// glyph and maps to 0.
const std::array<char32_t, 256>& Cp437ToUnicode();

}  // namespace amber::fontgen
