#pragma once
#include <cstdint>

#include "platform/graph/raster/canvas.h"

namespace amber::graph {

// A one-pixel line from (x0, y0) to (x1, y1), both ends included. The pixels
// are those of the classic incremental line walk (one pixel per step of the
// longer axis, the other axis rounded half away from the start), and the same
// whichever end is given first. Only the steps inside the clip rectangle are
// visited, so end points far off the screen cost nothing extra.
void RasterLine(Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t colour);

// A line `thickness` pixels wide (1 or 3): a wide line is drawn as parallel
// one-pixel lines side by side, stacked across the shorter axis of the line.
void RasterWideLine(Canvas& canvas, int x0, int y0, int x1, int y1, int thickness, std::uint8_t colour);

}  // namespace amber::graph
