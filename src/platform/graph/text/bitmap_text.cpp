/*
 * Draws a string in the 8x8 font by comparing each character cell with the clip rectangle and
 * painting those that may show. Each glyph row is split into runs of set bits, and each run
 * becomes one filled rectangle scaled by the character size. The canvas trims cells that are only
 * partly visible.
 */
#include "platform/graph/text/text_renderer.h"

namespace amber::graph {

void DrawBitmapText(Canvas& canvas, int x, int y, int charSize, std::string_view text, std::uint8_t colour) {
  const BitmapFont& font = Font8x8();
  const ClipRect& clip = canvas.clip();
  const std::int64_t cellWidth = std::int64_t{font.width} * charSize;
  const std::int64_t cellHeight = std::int64_t{font.height} * charSize;
  if (y > clip.bottom || y + cellHeight - 1 < clip.top) return;

  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::int64_t left = x + static_cast<std::int64_t>(i) * cellWidth;
    if (left > clip.right) break;
    if (left + cellWidth - 1 < clip.left) continue;
    // Without the unsigned cast, codes above 127 could turn negative.
    const auto ch = static_cast<unsigned char>(text[i]);
    for (int row = 0; row < font.height; ++row) {
      const unsigned bits = font.row(ch, row);
      const int top = y + row * charSize;
      // Each run of set bits is one block of rows.
      for (int bit = 0; bit < font.width;) {
        if (!(bits & (0x80u >> bit))) {
          ++bit;
          continue;
        }
        const int runStart = bit;
        while (bit < font.width && (bits & (0x80u >> bit))) ++bit;
        // Bit 0x80 is the leftmost column. A row of 0x3C at size 2 has its run from bit 2 up to 6,
        // so it fills left + 4 to left + 11.
        const auto runLeft = static_cast<int>(left + runStart * charSize);
        const auto runRight = static_cast<int>(left + bit * charSize - 1);
        canvas.rectangle(runLeft, top, runRight, top + charSize - 1, colour);
      }
    }
  }
}

}  // namespace amber::graph
