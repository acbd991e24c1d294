#pragma once
// The text settings of the library and the sizes they give.
#include <string_view>

#include "platform/graph/fonts.h"

namespace amber::graph {

constexpr int kBitmapFont = 0;
constexpr int kLastStrokeFont = 4;  // fonts 1..4: triplex, small, sans serif, gothic
constexpr int kSmallestCharSize = 1;
constexpr int kLargestCharSize = 10;

struct TextStyle {
  int font = kBitmapFont;
  int charSize = 1;  // 1..10
};

// The stroked face of fonts 1..4.
const StrokeFont& StrokeFontFor(int font);

// Pixels per font unit of a stroked font at a size, in twentieths of a pixel.
// The steps grow with every size; at size 10 a cap height of 21 units is
// 46 pixels and a lowercase letter about 40 wide, so letters set 53 to 60
// pixels apart still read as one word, and at size 6 (25 pixel caps) a
// 13-letter title fits comfortably on a 640-pixel row.
int StrokeScaleTwentieths(int charSize);

// Font units scaled to pixels at a size, rounded to the nearest pixel.
int ScaleUnits(int units, int charSize);

// A stroked glyph's advance in font units. A glyph listed with no advance but
// with strokes gets its stroke box plus its left margin again on the right.
int GlyphAdvance(const StrokeGlyph& glyph);

int TextWidthPixels(const TextStyle& style, std::string_view text);
int TextHeightPixels(const TextStyle& style);

}  // namespace amber::graph
