/*
 * Chooses stroked fonts and computes text sizes in pixels. Stroke text is measured by summing
 * glyph advances in font units and scaling the total once, so rounding does not add up glyph by
 * glyph. Bitmap text is a plain multiple of the cell size.
 */
#include "platform/graph/text/text_style.h"

#include <algorithm>
#include <array>

#include "platform/graph/raster/int_math.h"

namespace amber::graph {

const StrokeFont& StrokeFontFor(int font) {
  switch (font) {
    case 2: return SmallStrokes();
    case 3: return SansStrokes();
    case 4: return GothicStrokes();
    // Font 1 and any number outside 2 to 4 end up here.
    default: return TriplexStrokes();
  }
}

int StrokeScaleTwentieths(int charSize) {
  static constexpr std::array<int, 10> kTwentieths = {10, 12, 14, 16, 20, 24, 28, 33, 38, 44};
  // Sizes outside 1 to 10 use the nearest end of the table.
  return kTwentieths[static_cast<std::size_t>(std::clamp(charSize, kSmallestCharSize, kLargestCharSize) - 1)];
}

int ScaleUnits(int units, int charSize) {
  const std::int64_t twentieths = StrokeScaleTwentieths(charSize);
  // Adding half the divisor before the floor rounds to nearest, with halves going up even for
  // negative units: 21 units at size 10 give 1868 / 40, so 46, and -5 units at size 1 give -80 /
  // 40, so -2.
  return static_cast<int>(FloorDiv(2 * std::int64_t{units} * twentieths + 20, 40));
}

int GlyphAdvance(const StrokeGlyph& glyph) {
  if (glyph.advance > 0 || glyph.vertices.empty()) return std::max<int>(glyph.advance, 0);
  int left = glyph.vertices.front().x, right = left;
  for (const StrokeVertex& v : glyph.vertices) {
    left = std::min<int>(left, v.x);
    right = std::max<int>(right, v.x);
  }
  // Strokes from 3 to 12 advance by 15; a glyph reaching left of its origin gets no extra margin.
  return std::max(right + std::max(left, 0), 0);
}

int TextWidthPixels(const TextStyle& style, std::string_view text) {
  if (style.font == kBitmapFont)
    return static_cast<int>(text.size()) * Font8x8().width * style.charSize;
  const StrokeFont& font = StrokeFontFor(style.font);
  std::int64_t units = 0;
  for (unsigned char ch : text) units += GlyphAdvance(font.glyph(ch));
  // The width of any string the program can pass stays far inside an int.
  return ScaleUnits(static_cast<int>(std::min<std::int64_t>(units, 1 << 24)), style.charSize);
}

int TextHeightPixels(const TextStyle& style) {
  if (style.font == kBitmapFont) return Font8x8().height * style.charSize;
  return ScaleUnits(StrokeFontFor(style.font).capHeight, style.charSize);
}

}  // namespace amber::graph
