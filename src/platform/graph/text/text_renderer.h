#pragma once
// Draws a string with its top-left corner at (x, y), left to right, one
// pixel strokes, clipped by the canvas.
#include <cstdint>
#include <string_view>

#include "platform/graph/raster/canvas.h"
#include "platform/graph/text/text_style.h"

namespace amber::graph {

// Font 0: each glyph of the 8x8 font in a cell of 8 * size pixels, every font
// pixel a size x size block. Cells wholly outside the clip cost nothing.
void DrawBitmapText(Canvas& canvas, int x, int y, int charSize, std::string_view text, std::uint8_t colour);

// Fonts 1..4: the glyph strokes scaled by the size's step, the cap line at y.
// Returns the number of strokes that reached the clip rectangle.
std::int64_t DrawStrokeText(Canvas& canvas, const StrokeFont& font, int x, int y, int charSize,
                            std::string_view text, std::uint8_t colour);

}  // namespace amber::graph
