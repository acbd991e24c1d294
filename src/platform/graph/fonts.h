#pragma once
// Font tables built into the program image at build time (generated sources).
#include <cstdint>
#include <span>

#include "platform/machine/bitmap_font.h"

namespace amber::graph {

using machine::BitmapFont;

// The 8x8 font of the graphics library's font 0.
const BitmapFont& Font8x8();

// One vertex of a stroked glyph, in font units relative to the glyph's origin
// (x from the left bound, y down from the top of the cap height).
struct StrokeVertex {
  std::int8_t x;
  std::int8_t y;
  bool penDown;  // false: move here without drawing (start of a stroke)
};

struct StrokeGlyph {
  std::int8_t advance;                    // width of the character cell in font units
  std::span<const StrokeVertex> vertices;
};

// A stroked font: glyphs for the printable characters 32..126. Units: the cap
// height is `capHeight` units; `baseline` is y of the baseline, `descent` how
// far the lowest stroke reaches below it. y = 0 is the cap line (the top of
// 'H'), so `baseline` equals `capHeight`; `top` is negative where strokes rise
// above the cap line.
struct StrokeFont {
  const char* name;
  int capHeight;
  int top;       // smallest y of any glyph (above the cap line for accents etc.)
  int baseline;
  int descent;
  const StrokeGlyph* glyphs;  // 95 entries, character 32 first

  const StrokeGlyph& glyph(unsigned char ch) const {
    return glyphs[(ch >= 32 && ch <= 126) ? ch - 32 : 0];
  }
};

const StrokeFont& TriplexStrokes();
const StrokeFont& SmallStrokes();
const StrokeFont& SansStrokes();
const StrokeFont& GothicStrokes();

}  // namespace amber::graph
