#include "platform/graph/text/text_renderer.h"

#include <algorithm>

#include "platform/graph/raster/line_raster.h"

namespace amber::graph {
namespace {

bool SegmentMayShow(const ClipRect& clip, int x0, int y0, int x1, int y1) {
  return std::max(x0, x1) >= clip.left && std::min(x0, x1) <= clip.right && std::max(y0, y1) >= clip.top &&
         std::min(y0, y1) <= clip.bottom;
}

}  // namespace

std::int64_t DrawStrokeText(Canvas& canvas, const StrokeFont& font, int x, int y, int charSize,
                            std::string_view text, std::uint8_t colour) {
  const ClipRect& clip = canvas.clip();
  std::int64_t strokes = 0;
  // The pen runs in font units from the start of the string, so every glyph
  // lands where the rounded width of the text before it says.
  int penUnits = 0;
  for (unsigned char ch : text) {
    const StrokeGlyph& glyph = font.glyph(ch);
    int lastX = 0, lastY = 0;
    for (const StrokeVertex& v : glyph.vertices) {
      const int px = x + ScaleUnits(penUnits + v.x, charSize);
      const int py = y + ScaleUnits(v.y, charSize);
      if (v.penDown && SegmentMayShow(clip, lastX, lastY, px, py)) {
        RasterLine(canvas, lastX, lastY, px, py, colour);
        ++strokes;
      }
      lastX = px;
      lastY = py;
    }
    penUnits += GlyphAdvance(glyph);
    // Past the right edge nothing more can show.
    if (x + ScaleUnits(penUnits, charSize) > clip.right + 64 * charSize) break;
  }
  return strokes;
}

}  // namespace amber::graph
