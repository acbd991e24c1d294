#include "platform/graph/raster/line_raster.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/graph/raster/int_math.h"

namespace amber::graph {
namespace {

// A line walked along its major axis: at step t (0..length) the major
// coordinate is majorStart + t and the minor one minorStart + sign * k(t) with
// k(t) = floor((2 t rise + length) / (2 length)).
struct LineWalk {
  std::int64_t majorStart, length;  // length >= rise >= 0
  std::int64_t minorStart, rise;
  int sign;

  std::int64_t twiceLength() const { return 2 * length; }
};

// The range of steps whose pixel lies inside [majorLo, majorHi] x [minorLo,
// minorHi]; false when there is none.
bool VisibleSteps(const LineWalk& w, int majorLo, int majorHi, int minorLo, int minorHi,
                  std::int64_t& first, std::int64_t& last) {
  first = std::max<std::int64_t>(0, majorLo - w.majorStart);
  last = std::min<std::int64_t>(w.length, majorHi - w.majorStart);
  if (first > last) return false;

  // The allowed offsets k along the minor axis.
  std::int64_t kMin = w.sign > 0 ? minorLo - w.minorStart : w.minorStart - minorHi;
  std::int64_t kMax = w.sign > 0 ? minorHi - w.minorStart : w.minorStart - minorLo;
  if (w.rise == 0) return kMin <= 0 && 0 <= kMax;

  const std::int64_t a = 2 * w.rise, d = w.twiceLength();
  // k(t) >= kMin  <=>  a t + length >= d kMin
  first = std::max(first, CeilDiv(d * kMin - w.length, a));
  // k(t) <= kMax  <=>  a t + length < d (kMax + 1)
  last = std::min(last, CeilDiv(d * (kMax + 1) - w.length, a) - 1);
  return first <= last;
}

// Walks the visible steps, calling emit(t, k) for each.
template <typename Emit>
void Walk(const LineWalk& w, std::int64_t first, std::int64_t last, Emit emit) {
  const std::int64_t a = 2 * w.rise, d = w.twiceLength();
  const std::int64_t start = a * first + w.length;
  std::int64_t k = start / d;
  std::int64_t remainder = start % d;
  for (std::int64_t t = first; t <= last; ++t) {
    emit(t, k);
    remainder += a;
    if (remainder >= d) {
      remainder -= d;
      ++k;
    }
  }
}

}  // namespace

void RasterLine(Canvas& canvas, int x0, int y0, int x1, int y1, std::uint8_t colour) {
  const ClipRect& clip = canvas.clip();
  if (clip.empty()) return;
  if (x0 == x1 && y0 == y1) {
    canvas.pixel(x0, y0, colour);
    return;
  }
  const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
  if (xMajor ? x0 > x1 : y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  std::int64_t first = 0, last = 0;
  if (xMajor) {
    const LineWalk w{x0, x1 - x0, y0, std::abs(y1 - y0), y1 >= y0 ? 1 : -1};
    if (!VisibleSteps(w, clip.left, clip.right, clip.top, clip.bottom, first, last)) return;
    if (w.length >= 4 * w.rise) {
      // A shallow line: find where each row's run ends instead of stepping.
      const std::int64_t a = 2 * w.rise, d = w.twiceLength();
      std::int64_t t = first;
      std::int64_t k = (a * first + w.length) / d;
      while (t <= last) {
        const std::int64_t runEnd = a == 0 ? last : std::min(last, CeilDiv(d * (k + 1) - w.length, a) - 1);
        canvas.span(static_cast<int>(w.minorStart + w.sign * k), static_cast<int>(x0 + t),
                    static_cast<int>(x0 + runEnd), colour);
        t = runEnd + 1;
        ++k;
      }
      return;
    }
    // Runs of steps on one row become one span.
    std::int64_t runStart = first, runK = -1;
    const auto emitRun = [&](std::int64_t runEnd) {
      const auto y = static_cast<int>(w.minorStart + w.sign * runK);
      if (runEnd == runStart)
        canvas.pixel(static_cast<int>(x0 + runStart), y, colour);
      else
        canvas.span(y, static_cast<int>(x0 + runStart), static_cast<int>(x0 + runEnd), colour);
    };
    Walk(w, first, last, [&](std::int64_t t, std::int64_t k) {
      if (k != runK) {
        if (runK >= 0) emitRun(t - 1);
        runStart = t;
        runK = k;
      }
    });
    emitRun(last);
  } else {
    const LineWalk w{y0, y1 - y0, x0, std::abs(x1 - x0), x1 >= x0 ? 1 : -1};
    if (!VisibleSteps(w, clip.top, clip.bottom, clip.left, clip.right, first, last)) return;
    Walk(w, first, last, [&](std::int64_t t, std::int64_t k) {
      canvas.pixel(static_cast<int>(w.minorStart + w.sign * k), static_cast<int>(y0 + t), colour);
    });
  }
}

void RasterWideLine(Canvas& canvas, int x0, int y0, int x1, int y1, int thickness, std::uint8_t colour) {
  if (thickness <= 1) {
    RasterLine(canvas, x0, y0, x1, y1, colour);
    return;
  }
  const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
  const int half = thickness / 2;
  for (int offset = -half; offset <= half; ++offset) {
    if (xMajor)
      RasterLine(canvas, x0, y0 + offset, x1, y1 + offset, colour);
    else
      RasterLine(canvas, x0 + offset, y0, x1 + offset, y1, colour);
  }
}

}  // namespace amber::graph
