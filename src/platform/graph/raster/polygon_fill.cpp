/*
 * Turns a polygon into horizontal runs with a row-by-row sweep. Sloping and vertical edges are
 * sorted by top row, join an active list when the sweep reaches them and leave it at their bottom
 * row. On each row the crossings of the active edges are sorted and taken in pairs. Crossings stay
 * exact fractions until the final rounding, so no error builds up from row to row.
 */
#include "platform/graph/raster/polygon_fill.h"

#include <algorithm>
#include <vector>

#include "platform/graph/raster/int_math.h"

namespace amber::graph {
namespace {

// An edge oriented downwards: top.y < bottom.y.
struct Edge {
  std::int64_t xTop, yTop, xBottom, yBottom;

  // Where the row y crosses the edge, as the exact fraction num / den (den > 0).
  std::int64_t crossingNumerator(std::int64_t y) const {
    return xTop * (yBottom - yTop) + (y - yTop) * (xBottom - xTop);
  }
  std::int64_t denominator() const { return yBottom - yTop; }
};

struct Crossing {
  std::int64_t num, den;
  // Cross-multiplying orders the fractions without dividing, which holds only while both
  // denominators are positive.
  bool operator<(const Crossing& other) const { return num * other.den < other.num * den; }
};

}  // namespace

void PolygonSpans(const ClipRect& clip, std::span<const Vertex> vertices, SpanList& out) {
  if (vertices.size() < 3 || clip.empty()) return;

  std::vector<Edge> edges;
  edges.reserve(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    Vertex a = vertices[i];
    Vertex b = vertices[(i + 1) % vertices.size()];
    // A horizontal edge would give a zero denominator.
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    edges.push_back({a.x, a.y, b.x, b.y});
  }
  if (edges.empty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.yTop < r.yTop; });

  std::int64_t yLowest = edges.front().yTop, yHighest = 0;
  for (const Edge& e : edges) yHighest = std::max(yHighest, e.yBottom);
  const std::int64_t firstRow = std::max<std::int64_t>(yLowest, clip.top);
  const std::int64_t lastRow = std::min<std::int64_t>(yHighest - 1, clip.bottom);

  // These point into edges, so edges must not grow or be reordered from here on.
  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  std::size_t next = 0;
  for (std::int64_t y = firstRow; y <= lastRow; ++y) {
    while (next < edges.size() && edges[next].yTop <= y) active.push_back(&edges[next++]);
    // When the clip starts below the polygon's top, edges that ended above it are admitted on the
    // first row and dropped here, before their crossings are taken.
    std::erase_if(active, [y](const Edge* e) { return e->yBottom <= y; });

    crossings.clear();
    for (const Edge* e : active) crossings.push_back({e->crossingNumerator(y), e->denominator()});
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Crossings at 7/2 and 29/4 give pixels 4 to 7; crossings at 17/5 and 18/5 give 4 to 3, an
      // empty run that is skipped.
      const std::int64_t from = std::max<std::int64_t>(CeilDiv(crossings[i].num, crossings[i].den), clip.left);
      const std::int64_t to =
          std::min<std::int64_t>(FloorDiv(crossings[i + 1].num, crossings[i + 1].den), clip.right);
      if (from <= to) out.push_back({static_cast<int>(y), static_cast<int>(from), static_cast<int>(to)});
    }
  }
}

}  // namespace amber::graph
