// Lines: their pixels, clipping, width and the current position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "support/graph_screen.h"

namespace amber {
namespace {

using testing::GraphScreen;
using testing::PixelSet;

// Draws lines through the graphics calls on a GraphScreen and reads back the lit pixels, the
// current position or the time spent. Arbitrary slopes go through ExpectIdealLine, which
// recomputes the exact line in floating point and knows nothing of how Line picks pixels. Thick
// lines, LineTo, colour and cost are checked against fixed pixels and counts instead. Line style
// stays set between calls, so the order of statements inside a test matters.
struct Segment {
  int x1, y1, x2, y2;
};

// What a one-pixel line must look like on the screen, judged against the ideal
// line rather than any particular algorithm: one pixel per step of the longer
// axis, each within half a pixel of the ideal line, every step whose ideal
// point lies well inside the screen present, and nothing else.
void ExpectIdealLine(const PixelSet& lit, const Segment& s) {
  // Ties, such as a 45-degree line, count as x-major. The asserts below leave only this function,
  // so the caller still goes on to its next segment.
  const bool xMajor = std::abs(s.x2 - s.x1) >= std::abs(s.y2 - s.y1);
  const double m0 = xMajor ? s.x1 : s.y1, m1 = xMajor ? s.x2 : s.y2;
  const double n0 = xMajor ? s.y1 : s.x1, n1 = xMajor ? s.y2 : s.x2;
  const int majorLimit = xMajor ? 639 : 479, minorLimit = xMajor ? 479 : 639;
  std::size_t expectedAtLeast = 0;
  for (const auto& [x, y] : lit) {
    const int major = xMajor ? x : y, minor = xMajor ? y : x;
    ASSERT_GE(major, std::min(m0, m1));
    ASSERT_LE(major, std::max(m0, m1));
    // The longer axis has no length only for a single point; the test avoids dividing zero by
    // zero.
    const double ideal = m0 == m1 ? n0 : n0 + (major - m0) * (n1 - n0) / (m1 - m0);
    ASSERT_LE(std::abs(minor - ideal), 0.5 + 1e-9) << "pixel " << x << "," << y << " strays from the line";
  }
  for (int major = std::max(0, static_cast<int>(std::min(m0, m1)));
       major <= std::min(majorLimit, static_cast<int>(std::max(m0, m1))); ++major) {
    const double ideal = m0 == m1 ? n0 : n0 + (major - m0) * (n1 - n0) / (m1 - m0);
    int count = 0;
    // The range takes in the neighbours of the right pixel, so a doubled step is seen: an ideal of
    // 12.3 searches 11 to 13.
    for (int minor = static_cast<int>(std::floor(ideal - 0.5)); minor <= static_cast<int>(std::ceil(ideal + 0.5));
         ++minor)
      count += static_cast<int>(lit.count(xMajor ? std::pair{major, minor} : std::pair{minor, major}));
    ASSERT_LE(count, 1) << "two pixels on one step at " << major;
    // Just off the edge either result is allowed: an ideal of -0.3 may round onto row 0 or be
    // clipped. From 0 to the limit, the nearest pixel is on the screen and must be lit.
    if (ideal >= 0 && ideal <= minorLimit) {
      ASSERT_EQ(count, 1) << "step " << major << " missing";
      ++expectedAtLeast;
    }
  }
  EXPECT_GE(lit.size(), expectedAtLeast);
}

TEST(GraphLines, LinesOnAndAcrossTheScreenFollowTheIdealLine) {
  // The extreme ends differ by 65535, more than 16 bits hold signed. Clipping must also keep the
  // original slope: from (-32768, 479) to (32767, 478) the ideal is already just under 478.5 at x
  // = 0, so the whole visible part belongs on row 478.
  const Segment segments[] = {
      {10, 10, 600, 300},           {600, 300, 10, 10},           {5, 400, 20, 3},
      {320, 240, 320, 240},         {0, 0, 639, 479},             {-32768, -32768, 32767, 32767},
      {-32768, 100, 32767, 400},    {-5000, 30000, 9000, -31000}, {320, -32768, 330, 32767},
      {-32768, 479, 32767, 478},    {639, -100, -100, 479},       {-20, -20, 700, 13},
  };
  for (const Segment& s : segments) {
    SCOPED_TRACE(::testing::Message() << s.x1 << "," << s.y1 << " - " << s.x2 << "," << s.y2);
    GraphScreen screen;
    Line(static_cast<std::int16_t>(s.x1), static_cast<std::int16_t>(s.y1), static_cast<std::int16_t>(s.x2),
         static_cast<std::int16_t>(s.y2));
    ExpectIdealLine(screen.lit(), s);
  }
}

TEST(GraphLines, EitherEndFirstGivesTheSamePixels) {
  // The third segment has an exact tie: at x = 150 its ideal row is 130.5, so rows 130 and 131 are
  // equally near and both directions must pick the same one.
  const Segment segments[] = {{3, 7, 200, 102}, {50, 400, 90, 10}, {-900, 130, 1200, 131}, {0, 0, 11, 4}};
  for (const Segment& s : segments) {
    GraphScreen screen;
    Line(static_cast<std::int16_t>(s.x1), static_cast<std::int16_t>(s.y1), static_cast<std::int16_t>(s.x2),
         static_cast<std::int16_t>(s.y2));
    const PixelSet forward = screen.lit();
    ClearDevice();
    Line(static_cast<std::int16_t>(s.x2), static_cast<std::int16_t>(s.y2), static_cast<std::int16_t>(s.x1),
         static_cast<std::int16_t>(s.y1));
    EXPECT_EQ(screen.lit(), forward) << s.x1 << "," << s.y1;
  }
}

TEST(GraphLines, ThickLinesAreThreeParallelLines) {
  GraphScreen screen;
  SetLineStyle(SolidLn, 0, ThickWidth);
  Line(100, 200, 300, 200);
  Line(400, 50, 400, 150);
  for (int y = 198; y <= 202; ++y)
    EXPECT_EQ(screen.at(200, y), (y >= 199 && y <= 201) ? 15 : 0) << "horizontal, row " << y;
  for (int x = 398; x <= 402; ++x)
    EXPECT_EQ(screen.at(x, 100), (x >= 399 && x <= 401) ? 15 : 0) << "vertical, column " << x;
  EXPECT_EQ(screen.at(100, 199), 15) << "ends are not shortened";
  EXPECT_EQ(screen.at(300, 201), 15);
  EXPECT_EQ(screen.at(99, 200), 0) << "nor lengthened";

  // A shallow slope stacks its three lines vertically: three pixels per column.
  ClearDevice();
  // Still drawn with the thick style set at the top of the test.
  Line(100, 100, 300, 180);
  const PixelSet lit = screen.lit();
  for (int x = 100; x <= 300; ++x) {
    int column = 0;
    for (int y = 95; y <= 185; ++y) column += static_cast<int>(lit.count({x, y}));
    ASSERT_EQ(column, 3) << "column " << x;
  }
}

TEST(GraphLines, LineToMovesTheCurrentPositionAndLineLeavesIt) {
  GraphScreen screen;
  MoveTo(10, 20);
  EXPECT_EQ(screen.at(10, 20), 0) << "MoveTo draws nothing";
  LineTo(50, 20);
  EXPECT_EQ(GetX(), 50);
  EXPECT_EQ(GetY(), 20);
  EXPECT_EQ(screen.at(10, 20), 15);
  EXPECT_EQ(screen.at(50, 20), 15);
  Line(0, 100, 30, 100);
  EXPECT_EQ(GetX(), 50);
  EXPECT_EQ(GetY(), 20);
  LineTo(-32768, 20);  // far off the screen: clipped, the position still moves
  EXPECT_EQ(GetX(), -32768);
  EXPECT_EQ(screen.at(0, 20), 15);
}

TEST(GraphLines, DrawingColourKeepsItsLowFourBits) {
  GraphScreen screen;
  SetColor(0x1E);
  EXPECT_EQ(GetColor(), 0x1E);
  Line(0, 0, 9, 0);
  // 0x1E keeps its low four bits, 0xE, as the pixel's 14, while GetColor reports the full value.
  EXPECT_EQ(screen.at(5, 0), 14);
}

TEST(GraphLines, WorkClippedAwayCostsOnlyTheCall) {
  GraphScreen screen;
  const machine::Nanos call = screen.machine().costs().graphCall;
  EXPECT_EQ(screen.timeOf([] { Line(-32768, -32768, 32767, -1); }), call);
  EXPECT_EQ(screen.timeOf([] { Line(-32768, 480, 32767, 32767); }), call);
  SetLineStyle(SolidLn, 0, ThickWidth);
  // Thickness must not bring this one into view: it starts one column past the right edge and is
  // near x = 16700 by the time it reaches row 0.
  EXPECT_EQ(screen.timeOf([] { Line(640, -32768, 32767, 32767); }), call);
  // A visible line costs its pixels on top, at most the single-pixel rate each.
  const machine::Nanos visible = screen.timeOf([] { Line(0, 10, 99, 10); });
  EXPECT_GT(visible, call);
  // The thick style is still set, so 100 columns of three pixels make 300.
  EXPECT_LE(visible, call + 300 * screen.machine().costs().graphPixel);
}

}  // namespace
}  // namespace amber
