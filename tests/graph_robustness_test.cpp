// Every primitive with extreme 16-bit arguments: nothing may write outside the
// screen, crash, hang or cost more than its visible work. Run this under the
// sanitizers too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/graph_screen.h"

namespace amber {
namespace {

using testing::GraphScreen;
using testing::PixelSet;

// The two ends of the signed 16-bit range. Their difference is 65535, which no longer fits 16
// bits, so a span between them exercises arithmetic that must be done wider.
constexpr std::int16_t kMin = -32768;
constexpr std::int16_t kMax = 32767;

// The call is held as a function so that it runs inside timeOf, after the case's own screen
// exists. The name only labels failures through SCOPED_TRACE.
struct ExtremeCall {
  const char* name;
  std::function<void()> call;
};

// Calls that must leave the screen untouched: everything lies off it.
const std::vector<ExtremeCall>& OffScreenCalls() {
  // Built once, on first use, and handed out by reference. The lambdas capture nothing, so the
  // order of the entries carries no state. Several coordinates sit just past an edge: 640 is one
  // column right of the last, 480 one row below the last, and -1 one column left of the first.
  static const std::vector<ExtremeCall> calls = {
      {"line far above", [] { Line(kMin, kMin, kMax, -1); }},
      {"line far below", [] { Line(kMin, 480, kMax, kMax); }},
      {"line far right", [] { Line(640, kMin, kMax, kMax); }},
      {"line corner to corner of the plane, missing the screen", [] { Line(kMin, 1000, -1000, kMax); }},
      {"line to from the far corner", [] { MoveTo(kMin, kMin); LineTo(kMin, kMax); }},
      {"bar left", [] { Bar(kMin, kMin, -1, kMax); }},
      {"bar right", [] { Bar(kMax, kMax, 640, kMin); }},
      {"bar 3d above", [] { Bar3D(kMin, kMin, kMax, -1000, 999, true); }},
      {"bar 3d far left, deep", [] { Bar3D(kMin, 0, -32000, 479, 700, true); }},
      {"polygon left", [] { const PointType p[] = {{kMin, kMin}, {-1, 0}, {kMin, kMax}}; FillPoly(3, p); }},
      {"polygon below", [] { const PointType p[] = {{kMin, 480}, {kMax, 480}, {0, kMax}, {5, 481}}; FillPoly(4, p); }},
      {"circle around the screen", [] { Circle(320, 240, 65535); }},
      {"circle far away", [] { Circle(kMin, kMin, 30000); }},
      {"circle far away, thick", [] { SetLineStyle(SolidLn, 0, ThickWidth); Circle(kMax, 240, 32000); }},
      {"pixel", [] { PutPixel(kMin, kMax, 15); }},
      {"bitmap text left", [] { SetTextStyle(DefaultFont, HorizDir, 10); OutTextXY(kMin, 0, "Kalvex says:"); }},
      {"bitmap text right", [] { SetTextStyle(DefaultFont, HorizDir, 10); OutTextXY(640, 0, "Supra"); }},
      {"stroked text below", [] { SetTextStyle(TriplexFont, HorizDir, 10); OutTextXY(0, kMax, "Presents"); }},
      {"stroked text above", [] { SetTextStyle(TriplexFont, HorizDir, 10); OutTextXY(0, kMin, "Presents"); }},
      {"text at a far position", [] { MoveTo(kMax, kMax); OutText("USRobotics"); }},
      {"empty text", [] { OutTextXY(0, 0, ""); }},
  };
  return calls;
}

TEST(GraphRobustness, CallsOffTheScreenChangeNothingAndCostOnlyTheCall) {
  for (const ExtremeCall& c : OffScreenCalls()) {
    SCOPED_TRACE(c.name);
    // A new screen for each case starts with default settings, so a thick line or size 10 text
    // from one entry cannot reach the next, and lit() holds this call's pixels alone.
    GraphScreen screen;
    const machine::Nanos time = screen.timeOf(c.call);
    EXPECT_TRUE(screen.lit().empty());
    // The call itself, and any settings and moves it makes first.
    const auto& costs = screen.machine().costs();
    // No entry makes more than two library calls, so three call costs cover the longest. PutPixel
    // is charged its own price, hence the larger of the two.
    EXPECT_LE(time, std::max(3 * costs.graphCall, costs.putPixelCall));
  }
}

// The two checks work as a pair: mayLight says where pixels may appear, while atLeast stops a call
// that draws nothing from passing.
struct CrossingCall {
  const char* name;
  std::function<void()> call;
  std::function<bool(int x, int y)> mayLight;
  std::size_t atLeast;  // pixels that must be lit
};

TEST(GraphRobustness, CallsAcrossTheScreenDrawOnlyTheirVisiblePart) {
  // The limits follow from the geometry. The diagonal meets the screen where x equals y, one pixel
  // for each of 480 rows. The thick row covers rows 239 to 241, so 3 * 640 pixels. The huge circle
  // reaches x = -32768 + 32900 = 132 at its rightmost, within the limit of 140.
  const CrossingCall calls[] = {
      {"diagonal across the plane", [] { Line(kMin, kMin, kMax, kMax); },
       [](int x, int y) { return x == y; }, 480},
      {"thick row across the plane", [] { SetLineStyle(SolidLn, 0, ThickWidth); Line(kMin, 240, kMax, 240); },
       [](int, int y) { return y >= 239 && y <= 241; }, 3 * 640},
      {"column through the screen", [] { Line(639, kMax, 639, kMin); },
       [](int x, int) { return x == 639; }, 480},
      {"bar over everything", [] { Bar(kMax, kMax, kMin, kMin); }, [](int, int) { return true; }, 640 * 480},
      {"bar 3d with huge depth", [] { Bar3D(-100, 470, -50, 479, 65535, true); },
       [](int, int) { return true; }, 400},
      {"polygon of the extremes", [] { const PointType p[] = {{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}; FillPoly(4, p); },
       [](int, int) { return true; }, 640 * 480},
      {"spiky polygon", [] {
         std::vector<PointType> p;
         // Points alternate between the far left and far right, 32 rows apart, from y -32000 to
         // 31968, which still fits 16 bits. Points 1000 (y 0) to 1015 (y 480) span the screen, so
         // about 15 edges cross it.
         for (int i = 0; i < 2000; ++i)
           p.push_back({static_cast<std::int16_t>(i % 2 ? kMax : kMin), static_cast<std::int16_t>(i * 32 - 32000)});
         FillPoly(static_cast<std::uint16_t>(p.size()), p.data());
       },
       [](int, int) { return true; }, 1000},
      {"circle through the corners", [] { Circle(320, 240, 390); },
       [](int x, int y) { return std::abs(std::hypot(x - 320, y - 240) - 390) < 0.75; }, 20},
      {"huge circle from afar", [] { Circle(kMin, 240, 32900); },
       [](int x, int) { return x <= 140; }, 400},
      {"text across the right edge", [] { SetTextStyle(TriplexFont, HorizDir, 10); OutTextXY(630, 440, "Wm"); },
       [](int x, int y) { return x >= 630 && y >= 440; }, 10},
  };
  for (const CrossingCall& c : calls) {
    SCOPED_TRACE(c.name);
    GraphScreen screen;
    const machine::Nanos time = screen.timeOf(c.call);
    const PixelSet lit = screen.lit();
    EXPECT_GE(lit.size(), c.atLeast);
    // ASSERT ends the test at the first stray pixel instead of reporting up to 307200 of them.
    for (const auto& [x, y] : lit) ASSERT_TRUE(c.mayLight(x, y)) << x << "," << y;
    // Bounded by the pixels of the screen, not by the size of the arguments.
    const auto& costs = screen.machine().costs();
    // Four screenfuls of pixels leave room for places painted more than once, such as a fill under
    // its outline. The spiky polygon's 2000 edges must fit in the same allowance.
    EXPECT_LE(time, 64 * costs.graphCall + 4 * 640 * 480 * costs.graphPixel);
  }
}

TEST(GraphRobustness, DrawingIntoOtherModesLandsInTheirMemoryOnly) {
  GraphScreen screen;
  // The 256-colour mode, set behind the library's back.
  screen.machine().setVideoMode(0x13);
  SetFillStyle(SolidFill, 5);
  // The bar is given in 640x480 coordinates but this mode has 320x200 pixels, so exactly 64000 of
  // them must take colour 5.
  Bar(0, 0, 639, 479);
  EXPECT_EQ(screen.pc().countPixels(5), 320u * 200u);
  SetLineStyle(SolidLn, 0, ThickWidth);
  Line(kMin, kMin, kMax, kMax);
  Circle(300, 190, 200);
  const PointType p[] = {{0, 0}, {639, 0}, {639, 479}};
  FillPoly(3, p);
  SetTextStyle(DefaultFont, HorizDir, 10);
  OutTextXY(250, 150, "Zorbo's Puke");
  ClearDevice();
  // The shapes and text before this reach past the edges of the smaller mode. Clearing must then
  // return all 64000 pixels to 0.
  EXPECT_EQ(screen.pc().countPixels(0), 320u * 200u);

  // Text mode: graphics writes go nowhere and the text stays as it was.
  screen.machine().setVideoMode(0x03);
  // A marker in the top left cell, the very place that the text and the pixel at 0,0 below are
  // aimed at.
  screen.machine().video().setCell(0, 0, {'A', 0x07});
  Bar(0, 0, 639, 479);
  OutTextXY(0, 0, "Credits:");
  ClearDevice();
  PutPixel(0, 0, 15);
  EXPECT_EQ(screen.machine().video().cell(0, 0).ch, 'A');
  // The library answers from its own mode, so the size stays 639 although the machine is in text
  // mode.
  EXPECT_EQ(GetMaxX(), 639);
}

}  // namespace
}  // namespace amber
