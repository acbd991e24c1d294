#pragma once
// Where the rasterisers put their pixels: the video adapter's memory, seen
// through the library's clip rectangle. Every write is clipped here first, so
// nothing a primitive computes can land outside the rectangle, and the pixels
// actually written are counted for the cost of the call.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/machine/video_adapter.h"

namespace amber::graph {

// One row's run of pixels, x0..x1 inclusive, x0 <= x1.
struct Span {
  int y = 0;
  int x0 = 0;
  int x1 = -1;
  int width() const { return x1 - x0 + 1; }
};
using SpanList = std::vector<Span>;

// Inclusive pixel bounds.
struct ClipRect {
  int left = 0;
  int top = 0;
  int right = -1;
  int bottom = -1;

  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  bool empty() const { return left > right || top > bottom; }
};

class Canvas {
 public:
  explicit Canvas(machine::VideoAdapter& video) : video_(video) {}

  void setClip(ClipRect clip) { clip_ = clip; }
  const ClipRect& clip() const { return clip_; }

  void pixel(int x, int y, std::uint8_t colour) {
    if (!clip_.contains(x, y)) return;
    video_.writePixel(x, y, colour);
    ++pixelsWritten_;
  }

  // Row y from x0 to x1 inclusive (in either order).
  void span(int y, int x0, int x1, std::uint8_t colour) {
    if (y < clip_.top || y > clip_.bottom) return;
    if (x0 > x1) std::swap(x0, x1);
    x0 = std::max(x0, clip_.left);
    x1 = std::min(x1, clip_.right);
    if (x0 > x1) return;
    video_.fillSpan(y, x0, x1, colour);
    spanPixelsWritten_ += x1 - x0 + 1;
  }

  // The rectangle [x0,x1] x [y0,y1] inclusive (corners in either order).
  void rectangle(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    if (y0 > y1) std::swap(y0, y1);
    y0 = std::max(y0, clip_.top);
    y1 = std::min(y1, clip_.bottom);
    for (int y = y0; y <= y1; ++y) span(y, x0, x1, colour);
  }
  // The rows of that rectangle inside the clip rectangle, top to bottom.
  void rectangleSpans(int x0, int y0, int x1, int y1, SpanList& out) const {
    if (y0 > y1) std::swap(y0, y1);
    if (x0 > x1) std::swap(x0, x1);
    y0 = std::max(y0, clip_.top);
    y1 = std::min(y1, clip_.bottom);
    x0 = std::max(x0, clip_.left);
    x1 = std::min(x1, clip_.right);
    if (x0 > x1) return;
    for (int y = y0; y <= y1; ++y) out.push_back({y, x0, x1});
  }

  // Pixels written one at a time since the last call; the counter starts
  // again from zero.
  std::int64_t takePixelsWritten() {
    const std::int64_t n = pixelsWritten_;
    pixelsWritten_ = 0;
    return n;
  }
  // Pixels written as parts of horizontal runs (fills), which the adapter
  // takes eight at a time.
  std::int64_t takeSpanPixelsWritten() {
    const std::int64_t n = spanPixelsWritten_;
    spanPixelsWritten_ = 0;
    return n;
  }

 private:
  machine::VideoAdapter& video_;
  ClipRect clip_;
  std::int64_t pixelsWritten_ = 0;
  std::int64_t spanPixelsWritten_ = 0;
};

}  // namespace amber::graph
