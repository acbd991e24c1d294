// Bars, 3D bars, filled polygons, circles and single pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "support/graph_screen.h"

namespace amber {
namespace {

using testing::GraphScreen;
using testing::PixelSet;

// The expected pixels of a bar, with both corners included and the part off the 640x480 screen cut
// away. The corners must be given in rising order, otherwise a loop has no steps and the set is
// empty.
PixelSet Rectangle(int x0, int y0, int x1, int y1) {
  PixelSet out;
  for (int y = std::max(y0, 0); y <= std::min(y1, 479); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, 639); ++x) out.insert({x, y});
  return out;
}

TEST(GraphBars, CornersInAnyOrderFillTheSameRectangle) {
  struct Corners {
    std::int16_t x1, y1, x2, y2;
  };
  // Both diagonals of one rectangle, each in both directions. Every order must give 21 columns by
  // 6 rows, 126 pixels.
  const Corners orders[] = {{10, 20, 30, 25}, {30, 25, 10, 20}, {10, 25, 30, 20}, {30, 20, 10, 25}};
  for (const Corners& c : orders) {
    GraphScreen screen;
    SetFillStyle(SolidFill, 2);
    Bar(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(screen.litIn(2), Rectangle(10, 20, 30, 25)) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    // lit() takes in pixels of any colour but 0, litIn(2) just the fill. Equal sizes therefore
    // rule out a border in the drawing colour 15.
    EXPECT_EQ(screen.lit().size(), screen.litIn(2).size()) << "no outline";
  }
}

TEST(GraphBars, ClippedDegenerateAndEmptyFill) {
  GraphScreen screen;
  SetFillStyle(SolidFill, 1);
  // Columns -100 to 5 and rows 470 to 900 are cut to columns 0 to 5 and rows 470 to 479, leaving
  // 60 pixels.
  Bar(-100, 470, 5, 900);
  EXPECT_EQ(screen.lit(), Rectangle(0, 470, 5, 479));
  ClearDevice();
  Bar(7, 9, 7, 9);
  EXPECT_EQ(screen.lit(), (PixelSet{{7, 9}})) << "a zero-size bar is one pixel";
  SetFillStyle(SolidFill, 4);
  Bar(0, 0, 639, 479);
  // The screen is first filled with colour 4 so that painting the background shows up as a hole.
  // The 4 given here has no effect on the result: the 5000 pixels of the bar become 0.
  SetFillStyle(EmptyFill, 4);
  Bar(100, 100, 199, 149);
  EXPECT_EQ(screen.litIn(4).size(), 640u * 480u - 100u * 50u) << "empty fill paints the background colour";
}

TEST(GraphBars, Bar3DFillsTheFrontAndOutlinesFrontSideAndTop) {
  // The spectrum display's call: bottom edge first, top edge second.
  GraphScreen screen;
  SetColor(14);
  SetFillStyle(SolidFill, 4);
  // The front spans x 80 to 110 and y 150 to 240. Depth 10 shifts the back edges 10 right and 10
  // up, to x 120 and y 140.
  Bar3D(80, 240, 110, 150, 10, true);
  // One pixel inside the front on each side, since the border itself is in the drawing colour 14.
  const PixelSet front = Rectangle(81, 151, 109, 239);
  for (const auto& p : front) ASSERT_EQ(screen.at(p.first, p.second), 4) << "front face filled";
  for (int x = 80; x <= 110; ++x) {
    EXPECT_EQ(screen.at(x, 150), 14) << "top edge";
    EXPECT_EQ(screen.at(x, 240), 14) << "bottom edge";
  }
  for (int y = 150; y <= 240; ++y) EXPECT_EQ(screen.at(80, y), 14) << "left edge";
  for (int y = 140; y <= 230; ++y) EXPECT_EQ(screen.at(120, y), 14) << "back edge of the side, 10 deep";
  for (int x = 90; x <= 120; ++x) EXPECT_EQ(screen.at(x, 140), 14) << "back edge of the top face";
  // Halfway along the diagonal: 5 right and 5 up from the front's top left corner at 80,150. The
  // next check does the same from 110,240.
  EXPECT_EQ(screen.at(85, 145), 14) << "top face's left diagonal";
  EXPECT_EQ(screen.at(115, 235), 14) << "side's bottom diagonal";
  EXPECT_EQ(screen.at(115, 200), 0) << "the side is not filled";
  EXPECT_EQ(screen.at(100, 145), 0) << "nor the top";

  // Corners in the other order, then without the top face.
  const PixelSet drawn = screen.lit();
  // ClearDevice wipes the pixels but keeps the colour and fill settings, which the next two bars
  // rely on.
  ClearDevice();
  Bar3D(110, 150, 80, 240, 10, true);
  EXPECT_EQ(screen.lit(), drawn);
  ClearDevice();
  Bar3D(80, 150, 110, 240, 10, false);
  EXPECT_EQ(screen.at(100, 140), 0) << "no top face";
  EXPECT_EQ(screen.at(85, 145), 0);
  EXPECT_EQ(screen.at(120, 200), 14) << "the side still closes";
  // This diagonal, from 110,150 to 120,140, belongs to the side as well as the top, so it is drawn
  // even without the top face.
  EXPECT_EQ(screen.at(115, 145), 14);
}

TEST(GraphPolygons, ConcaveOutlineLeavesItsNotchUnfilled) {
  GraphScreen screen;
  SetFillStyle(SolidFill, 2);
  // A U: the notch between x 150 and 250 is open at the top.
  const PointType u[] = {{100, 300}, {100, 100}, {150, 100}, {150, 250},
                         {250, 250}, {250, 100}, {300, 100}, {300, 300}};
  // The eight points do not repeat the first one; FillPoly draws the closing edge from 300,300
  // back to 100,300 itself.
  FillPoly(8, u);
  EXPECT_EQ(screen.at(200, 150), 0) << "inside the notch";
  EXPECT_EQ(screen.at(200, 249), 0);
  EXPECT_EQ(screen.at(151, 120), 0);
  EXPECT_EQ(screen.at(125, 150), 2) << "left arm";
  EXPECT_EQ(screen.at(275, 150), 2) << "right arm";
  EXPECT_EQ(screen.at(200, 275), 2) << "base";
  EXPECT_EQ(screen.at(100, 200), 15) << "outline in the drawing colour";
  EXPECT_EQ(screen.at(200, 250), 15);
  EXPECT_EQ(screen.at(200, 300), 15) << "closed from the last point to the first";
  EXPECT_EQ(screen.at(99, 200), 0);
  EXPECT_EQ(screen.at(301, 200), 0);
  // Every pixel inside the U's arms and base is filled.
  for (int y = 101; y < 300; ++y)
    for (int x = 101; x < 300; ++x) {
      // The notch's border lines at x 150, x 250 and y 250 are counted with it, so this loop
      // checks just the arms and the base. Starting at 101 and stopping before 300 leaves out the
      // outer outline.
      const bool notch = x >= 150 && x <= 250 && y <= 250;
      if (!notch) {
        ASSERT_NE(screen.at(x, y), 0) << x << "," << y;
      }
    }
}

TEST(GraphPolygons, OutlineFollowsTheLineStyle) {
  GraphScreen screen;
  SetLineStyle(SolidLn, 0, ThickWidth);
  // Filling in black keeps the inside dark, so the check at row 365 can show that the outline
  // around row 363 is three pixels thick and no more.
  SetFillStyle(SolidFill, 0);
  const PointType box[] = {{308, 363}, {339, 363}, {339, 387}, {308, 387}};
  FillPoly(4, box);
  for (int y = 362; y <= 364; ++y) EXPECT_EQ(screen.at(320, y), 15) << y;
  EXPECT_EQ(screen.at(320, 365), 0);
  EXPECT_EQ(screen.at(320, 361), 0);
}

TEST(GraphPolygons, DegenerateInputDrawsOnlyItsOutline) {
  GraphScreen screen;
  SetFillStyle(SolidFill, 2);
  // With a count of zero the pointer must not be read. That nothing is drawn shows in the check
  // below, which finds just the single point.
  FillPoly(0, nullptr);
  const PointType one[] = {{5, 5}};
  FillPoly(1, one);
  EXPECT_EQ(screen.lit(), (PixelSet{{5, 5}}));
  ClearDevice();
  const PointType two[] = {{10, 10}, {20, 10}};
  FillPoly(2, two);
  EXPECT_EQ(screen.lit(), Rectangle(10, 10, 20, 10));
  ClearDevice();
  const PointType collinear[] = {{10, 10}, {20, 20}, {30, 30}};
  FillPoly(3, collinear);
  EXPECT_TRUE(screen.litIn(2).empty()) << "no area, no fill";
  // The edge back from 30,30 to 10,10 retraces the same pixels, leaving one for each x from 10 to
  // 30.
  EXPECT_EQ(screen.lit().size(), 21u);
}

TEST(GraphPolygons, ShapesLargerThanTheScreenFillItsVisiblePart) {
  GraphScreen screen;
  SetFillStyle(SolidFill, 9);
  const PointType huge[] = {{-32768, -32768}, {32767, -32768}, {0, 32767}};
  FillPoly(3, huge);
  // At row 479 the triangle still reaches about 16000 columns to either side, so it covers the
  // screen and its outline lies wholly outside.
  EXPECT_EQ(screen.litIn(9).size(), 640u * 480u);
}

double Distance(int x, int y, int cx, int cy) { return std::hypot(x - cx, y - cy); }

TEST(GraphCircles, ThinCircleIsAClosedRingOfRadiusR) {
  for (int r : {1, 5, 50, 200}) {
    SCOPED_TRACE(r);
    GraphScreen screen;
    Circle(320, 240, static_cast<std::uint16_t>(r));
    const PixelSet lit = screen.lit();
    for (const auto& [x, y] : lit) {
      // The tolerance is a little above the half pixel that rounding can cost. At radius 5, an
      // offset of 2,5 lies 5.39 from the centre and passes, while 3,5 lies 5.83 away and fails.
      ASSERT_LT(std::abs(Distance(x, y, 320, 240) - r), 0.75) << x << "," << y;
      // Symmetric under mirroring and swapping the axes.
      ASSERT_TRUE(lit.count({640 - x, y}) && lit.count({x, 480 - y}) && lit.count({320 + (y - 240), 240 + (x - 320)}));
    }
    // Closed: each lit pixel touches at least two others.
    for (const auto& [x, y] : lit) {
      // Diagonal contact counts and the pixel itself does not. At radius 1 the four axis points
      // already satisfy this: 321,240 touches 320,239 and 320,241.
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && lit.count({x + dx, y + dy});
      ASSERT_GE(neighbours, 2) << x << "," << y;
    }
    // Two axis points are enough, because the symmetry checked above brings in the opposite two.
    EXPECT_TRUE(lit.count({320 + r, 240}) && lit.count({320, 240 - r}));
  }
}

TEST(GraphCircles, ThickCircleHasNoHoles) {
  GraphScreen screen;
  SetLineStyle(SolidLn, 0, ThickWidth);
  Circle(155, 155, 86);
  for (int y = 60; y <= 250; ++y)
    for (int x = 60; x <= 250; ++x) {
      // Pixels within 1.0 of the ring must be lit and those 1.75 or more away must be dark; the
      // band between is left to rounding. To the right of the centre, x 242 is off by 1 and must
      // be lit, x 243 is off by 2 and must be dark.
      const double off = std::abs(Distance(x, y, 155, 155) - 86);
      if (off <= 1.0) {
        ASSERT_EQ(screen.at(x, y), 15) << x << "," << y;
      }
      if (off >= 1.75) {
        ASSERT_EQ(screen.at(x, y), 0) << x << "," << y;
      }
    }
}

TEST(GraphCircles, CirclesReachingOffTheScreenAreClipped) {
  GraphScreen screen;
  Circle(0, 0, 100);
  const PixelSet lit = screen.lit();
  EXPECT_TRUE(lit.count({100, 0}) && lit.count({0, 100}));
  for (const auto& [x, y] : lit) EXPECT_LT(std::abs(Distance(x, y, 0, 0) - 100), 0.75);
  const machine::Nanos call = screen.machine().costs().graphCall;
  // The farthest corner is 400 pixels from the centre, far inside the ring. The time must equal
  // one bare call, with nothing charged for pixels.
  EXPECT_EQ(screen.timeOf([] { Circle(320, 240, 65535); }), call) << "a ring around the whole screen draws nothing";
}

TEST(GraphPixels, PutPixelIsClippedAndKeepsFourBits) {
  GraphScreen screen;
  // One step beyond each of the four edges, where a missing bound check would show first.
  PutPixel(-1, 0, 15);
  PutPixel(0, -1, 15);
  PutPixel(640, 479, 15);
  PutPixel(639, 480, 15);
  EXPECT_TRUE(screen.lit().empty());
  // The last valid pixel, with a colour wider than four bits: 0x1A keeps its low half, 0xA, which
  // is 10.
  PutPixel(639, 479, 0x1A);
  EXPECT_EQ(screen.at(639, 479), 10);
  EXPECT_EQ(screen.timeOf([] { PutPixel(0, 0, 15); }), screen.machine().costs().putPixelCall);
}

}  // namespace
}  // namespace amber
