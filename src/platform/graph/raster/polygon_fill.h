#pragma once
#include <cstdint>
#include <span>

#include "platform/graph/raster/canvas.h"

namespace amber::graph {

struct Vertex {
  int x = 0;
  int y = 0;
};

// The inside of the closed polygon through `vertices` (the last joined back to
// the first) as runs of pixels, row by row from the top, with the even-odd
// rule, so concave and self-touching outlines fill correctly. A row of pixel
// centres y crosses an edge when y lies in the edge's half-open span
// [top, bottom); on that row the pixels from the ceiling of the left crossing
// to the floor of the right one are inside. Horizontal edges and the bottom
// row are left to the outline, which the caller draws afterwards. Only what
// lies inside the clip rectangle is given; the runs are added to `out`.
void PolygonSpans(const ClipRect& clip, std::span<const Vertex> vertices, SpanList& out);

}  // namespace amber::graph
