#include "platform/graph/raster/circle_raster.h"

#include <algorithm>

#include "platform/graph/raster/int_math.h"

namespace amber::graph {
namespace {

// Half-width of the digital disk of radius r on row dy, or -1 if the row misses it.
std::int64_t DiskHalfWidth(std::int64_t r, std::int64_t dy) {
  if (r < 0) return -1;
  const std::int64_t room = r * r + r - dy * dy;
  return room < 0 ? -1 : IntSqrt(room);
}

}  // namespace

void RasterCircle(Canvas& canvas, int cx, int cy, int radius, int thickness, std::uint8_t colour) {
  const ClipRect& clip = canvas.clip();
  if (clip.empty() || radius < 0) return;
  const int spread = thickness >= 3 ? 1 : 0;
  const std::int64_t outer = radius + spread;
  const std::int64_t inner = radius - spread;

  const std::int64_t firstDy = std::max<std::int64_t>(-outer, std::int64_t{clip.top} - cy);
  const std::int64_t lastDy = std::min<std::int64_t>(outer, std::int64_t{clip.bottom} - cy);
  for (std::int64_t dy = firstDy; dy <= lastDy; ++dy) {
    const std::int64_t reach = DiskHalfWidth(outer, dy);
    if (reach < 0) continue;
    // The inside of the inner disk: pixels whose four neighbours are all in it.
    const std::int64_t inside = std::min({DiskHalfWidth(inner, dy) - 1, DiskHalfWidth(inner, dy - 1),
                                          DiskHalfWidth(inner, dy + 1)});
    const int y = static_cast<int>(cy + dy);
    // Offsets stay within the 16-bit radius, so every column fits an int.
    const auto x = [cx](std::int64_t offset) { return static_cast<int>(cx + offset); };
    if (inside < 0) {
      canvas.span(y, x(-reach), x(reach), colour);
    } else if (inside < reach) {
      canvas.span(y, x(-reach), x(-inside - 1), colour);
      canvas.span(y, x(inside + 1), x(reach), colour);
    }
  }
}

}  // namespace amber::graph
