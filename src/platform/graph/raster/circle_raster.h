#pragma once
#include <cstdint>

#include "platform/graph/raster/canvas.h"

namespace amber::graph {

// The outline of the circle of `radius` around (cx, cy), `thickness` pixels
// wide (1 or 3). The digital disk of radius R holds the pixels with
// dx^2 + dy^2 <= R^2 + R (their centres lie within about R + 1/2); a one-pixel
// circle is that disk's rim, the pixels of the disk with a 4-neighbour outside
// it, which is the familiar midpoint circle. A three-pixel circle is the disk of
// R + 1 without the inside of the disk of R - 1. Drawn row by row, so only the
// rows inside the clip rectangle cost anything, whatever the radius.
void RasterCircle(Canvas& canvas, int cx, int cy, int radius, int thickness, std::uint8_t colour);

}  // namespace amber::graph
