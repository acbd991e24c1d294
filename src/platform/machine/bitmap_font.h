#pragma once
// Bitmap fonts built into the program image at build time (generated sources).
#include <cstdint>

namespace amber::machine {

// A bitmap font: 256 glyphs in code page 437 order, `height` rows of one byte
// each per glyph, most significant bit leftmost.
struct BitmapFont {
  int width;
  int height;
  const std::uint8_t* glyphRows;  // 256 * height bytes

  std::uint8_t row(unsigned char ch, int y) const { return glyphRows[ch * height + y]; }
};

// The adapter's character generator in text mode: the 8x16 glyphs of its cells.
const BitmapFont& Font8x16();

}  // namespace amber::machine
