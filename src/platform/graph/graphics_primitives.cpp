// The drawing calls of the graphics library. Each one clips what it draws to
// the library's screen and charges the machine a call overhead plus the pixels
// it actually wrote; work clipped away costs nothing beyond the call. Fills
// and clears land row by row over that time, as the card wrote them; lines,
// outlines, text and single pixels land at the start of their call.
#include <algorithm>
#include <vector>

#include "platform/graph/fill_pacing.h"
#include "platform/graph/graphics_library.h"
#include "platform/graph/raster/circle_raster.h"
#include "platform/graph/raster/line_raster.h"
#include "platform/graph/raster/polygon_fill.h"
#include "platform/graph/text/text_renderer.h"

namespace amber::graph {

void GraphicsLibrary::clearDevice() {
  if (tracing()) machine_.traceEvent("graph", {{"op", "ClearDevice"}});
  if (!open_) return;
  // The whole memory of the active mode, whatever the clip rectangle.
  machine::VideoAdapter& video = machine_.video();
  const machine::Nanos start = machine_.now();
  // One fixed price for the whole clear, whatever the size of the surface.
  const machine::Nanos duration = machine_.costs().drawing(machine_.costs().clearDevice);
  const int rows = video.surfaceHeight();
  FillPacing pacing(machine_, start, duration, rows);
  for (int y = 0; y < rows; ++y) {
    // Called before the row is written, with the number of rows finished so far. With 480 rows,
    // row 240 is due at half the duration.
    pacing.reach(y);
    video.fillSpan(y, 0, video.surfaceWidth() - 1, 0);
  }
  state_.x = 0;
  state_.y = 0;
  // The clear has its own price, so the canvas's count is dropped.
  canvas_.takePixelsWritten();
  // Needed even after the loop, which stops pacing at the start of the last row and does not move
  // the clock at all for a quick clear.
  machine_.advanceTo(start + duration);
}

// The widths are added up first because the pacing needs the total work before the first run
// lands. Two runs of 10 pixels make 20 units, so the second is due at half the duration. An empty
// list means no work, and the clock stays put until the caller's charge.
void GraphicsLibrary::landFill(machine::Nanos start) {
  std::int64_t pixels = 0;
  for (const Span& s : fillSpans_) pixels += s.width();
  const machine::CostModel& costs = machine_.costs();
  FillPacing pacing(machine_, start, costs.drawing(costs.graphCall + costs.graphSpanPixel * pixels), pixels);
  const std::uint8_t colour = fillColour();
  std::int64_t done = 0;
  for (const Span& s : fillSpans_) {
    pacing.reach(done);
    canvas_.span(s.y, s.x0, s.x1, colour);
    done += s.width();
  }
  // What the call draws after the fill (an outline) comes once it is done.
  pacing.reach(done);
  // The list is a member reused by every fill, so it is left empty for the next call.
  fillSpans_.clear();
}

void GraphicsLibrary::moveTo(int x, int y) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "MoveTo"}, {"x", x}, {"y", y}});
  if (!open_) return;
  // The position is kept in 16 bits and is not clipped; it may lie off the screen.
  state_.x = static_cast<std::int16_t>(x);
  state_.y = static_cast<std::int16_t>(y);
  charge(machine_.costs().graphCall);
}

void GraphicsLibrary::lineTo(int x, int y) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "LineTo"}, {"x", x}, {"y", y}});
  if (!open_) return;
  // Must come before the position is updated, as the line starts from the old one.
  drawLine(state_.x, state_.y, x, y);
  state_.x = static_cast<std::int16_t>(x);
  state_.y = static_cast<std::int16_t>(y);
  charge(machine_.costs().graphCall);
}

void GraphicsLibrary::line(int x1, int y1, int x2, int y2) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "Line"}, {"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}});
  if (!open_) return;
  drawLine(x1, y1, x2, y2);
  charge(machine_.costs().graphCall);
}

// Draws without charging. The public calls charge once at the end, so a shape of several lines
// pays the call overhead only once.
void GraphicsLibrary::drawLine(int x1, int y1, int x2, int y2) {
  RasterWideLine(canvas_, x1, y1, x2, y2, state_.lineThickness, drawColour());
}

void GraphicsLibrary::bar(int x1, int y1, int x2, int y2) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "Bar"}, {"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}});
  if (!open_) return;
  // Taken before landFill moves the clock, so that the final charge counts from the start of the
  // call.
  const machine::Nanos start = machine_.now();
  canvas_.rectangleSpans(x1, y1, x2, y2, fillSpans_);
  landFill(start);
  charge(machine_.costs().graphCall, start);
}

void GraphicsLibrary::bar3d(int x1, int y1, int x2, int y2, int depth, bool top) {
  if (tracing())
    machine_.traceEvent("graph", {{"op", "Bar3D"},
                                  {"x1", x1},
                                  {"y1", y1},
                                  {"x2", x2},
                                  {"y2", y2},
                                  {"depth", depth},
                                  {"top", top}});
  if (!open_) return;
  // Unlike bar, the corners are put in order here, because the side must recede from the right
  // edge and the top: x1 = 50, x2 = 10 become 10 and 50.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const machine::Nanos start = machine_.now();
  canvas_.rectangleSpans(x1, y1, x2, y2, fillSpans_);
  landFill(start);
  // The front face's outline.
  drawLine(x1, y1, x2, y1);
  drawLine(x2, y1, x2, y2);
  drawLine(x2, y2, x1, y2);
  drawLine(x1, y2, x1, y1);
  // The right side, receding up and to the right.
  const int backX = x2 + depth, backTop = y1 - depth, backBottom = y2 - depth;
  // With x2 = 100, y1 = 50, y2 = 90 and depth 10, the back edge stands at x = 110 from y = 40 to
  // 80. Depth 0 folds the side onto the front face's right edge.
  drawLine(x2, y1, backX, backTop);
  drawLine(backX, backTop, backX, backBottom);
  drawLine(backX, backBottom, x2, y2);
  // Adds the left receding edge and the back edge of the lid; the right receding edge is already
  // drawn.
  if (top) {
    drawLine(x1, y1, x1 + depth, backTop);
    drawLine(x1 + depth, backTop, backX, backTop);
  }
  charge(machine_.costs().graphCall, start);
}

void GraphicsLibrary::fillPoly(std::span<const PointType> points) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "FillPoly"}, {"n", static_cast<int>(points.size())}});
  if (!open_ || points.empty()) return;
  std::vector<Vertex> vertices;
  vertices.reserve(points.size());
  for (const PointType& p : points) vertices.push_back({p.x, p.y});
  const machine::Nanos start = machine_.now();
  // The spans are built against the clip rectangle, while the outline below uses the full,
  // unclipped corners.
  PolygonSpans(canvas_.clip(), vertices, fillSpans_);
  landFill(start);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const Vertex& a = vertices[i];
    // The modulo closes the shape: with 4 points, the last line runs from point 3 to point 0, so
    // callers need not repeat the first point.
    const Vertex& b = vertices[(i + 1) % vertices.size()];
    drawLine(a.x, a.y, b.x, b.y);
  }
  charge(machine_.costs().graphCall, start);
}

// Draws an outline in the line colour and thickness; the fill style plays no part and the current
// position stays.
void GraphicsLibrary::circle(int x, int y, int radius) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "Circle"}, {"x", x}, {"y", y}, {"r", radius}});
  if (!open_) return;
  RasterCircle(canvas_, x, y, radius, state_.lineThickness, drawColour());
  charge(machine_.costs().graphCall);
}

void GraphicsLibrary::putPixel(int x, int y, std::uint16_t colour) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "PutPixel"}, {"x", x}, {"y", y}, {"colour", colour}});
  if (!open_) return;
  canvas_.pixel(x, y, static_cast<std::uint8_t>(colour & 0x0F));
  // A pixel has a flat price, charged below even when it is clipped, so the count is dropped to
  // keep it from being paid for again by the next call.
  canvas_.takePixelsWritten();
  machine_.draw(machine_.costs().putPixelCall);
}

// Leaves the current position alone, unlike outText.
void GraphicsLibrary::outTextXY(int x, int y, std::string_view text) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "OutTextXY"}, {"x", x}, {"y", y}, {"text", text}});
  if (!open_) return;
  drawText(x, y, text);
}

void GraphicsLibrary::outText(std::string_view text) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "OutText"}, {"x", state_.x}, {"y", state_.y}, {"text", text}});
  if (!open_) return;
  drawText(state_.x, state_.y, text);
  // Moves only after drawing, so that the next outText continues to the right of this one. y
  // stays, so there is no line advance.
  state_.x = static_cast<std::int16_t>(state_.x + textWidth(text));
}

void GraphicsLibrary::drawText(int x, int y, std::string_view text) {
  // Stays 0 for the bitmap font, which then pays only for the call and its pixels; stroked text
  // pays for its segments as well.
  std::int64_t strokes = 0;
  if (state_.text.font == kBitmapFont)
    DrawBitmapText(canvas_, x, y, state_.text.charSize, text, drawColour());
  else
    strokes = DrawStrokeText(canvas_, StrokeFontFor(state_.text.font), x, y, state_.text.charSize, text,
                             drawColour());
  charge(machine_.costs().graphCall + strokes * machine_.costs().strokeSegment);
}

// Depends only on the text style and the string, so it works while the library is closed and takes
// no machine time.
int GraphicsLibrary::textWidth(std::string_view text) const { return TextWidthPixels(state_.text, text); }

int GraphicsLibrary::textHeight(std::string_view /*text*/) const { return TextHeightPixels(state_.text); }

}  // namespace amber::graph
