// A test picture of every primitive and of the fonts at several sizes, as the
// display shows it. The picture is also written to graph_test_screen.png in
// the build directory, for looking at.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/common/png_writer.h"
#include "platform/machine/palette.h"
#include "support/frame_recorder.h"
#include "support/graph_screen.h"

namespace amber {
namespace {

using testing::FrameRecorder;
using testing::GraphScreen;

void DrawTestPicture() {
  RegisterBGIfont(SmallFontImage());
  RegisterBGIfont(SansSerifFontImage());
  RegisterBGIfont(GothicFontImage());

  // Lines fanning out, thin and thick, and one from far off the screen.
  for (int k = 0; k <= 8; ++k) {
    SetColor(static_cast<std::uint16_t>(9 + k % 7));
    SetLineStyle(SolidLn, 0, k % 2 ? ThickWidth : NormWidth);
    Line(10, 10, static_cast<std::int16_t>(10 + 15 * k), 130);
    Line(10, 10, 130, static_cast<std::int16_t>(10 + 15 * k));
  }
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(8);
  Line(-32768, 32767, 639, 0);

  // Bars and 3D bars, corners given in both orders.
  SetColor(15);
  SetFillStyle(SolidFill, 4);
  Bar(150, 20, 200, 60);
  SetFillStyle(SolidFill, 2);
  Bar3D(250, 120, 220, 40, 12, true);
  SetFillStyle(SolidFill, 1);
  SetColor(14);
  Bar3D(270, 40, 300, 120, 8, false);

  // A concave polygon (a star) and the modem's top face with a thick outline.
  const PointType star[] = {{400, 20}, {415, 60}, {460, 60}, {423, 85}, {437, 128},
                            {400, 100}, {363, 128}, {377, 85}, {340, 60}, {385, 60}};
  SetColor(15);
  SetFillStyle(SolidFill, 5);
  FillPoly(10, star);
  SetLineStyle(SolidLn, 0, ThickWidth);
  SetFillStyle(SolidFill, 7);
  const PointType top[] = {{480, 120}, {540, 40}, {630, 40}, {570, 120}};
  FillPoly(4, top);

  // Circles: thin, thick, and cut by the screen edge.
  Circle(60, 200, 40);
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(11);
  Circle(160, 200, 40);
  Circle(160, 200, 3);
  SetColor(12);
  Circle(0, 479, 60);
  SetColor(10);
  for (int x = 220; x < 300; x += 4) PutPixel(static_cast<std::int16_t>(x), 200, 10);

  // The 8x8 font at sizes 1 to 4.
  SetColor(15);
  int y = 260;
  for (std::uint16_t size = 1; size <= 4; ++size) {
    SetTextStyle(DefaultFont, HorizDir, size);
    OutTextXY(320, static_cast<std::int16_t>(y - 100), "Supra FAX");
    y += 10 * size;
  }
  // Triplex at every size, and the other stroked faces.
  SetColor(14);
  int x = 10;
  for (std::uint16_t size = 1; size <= 10; ++size) {
    SetTextStyle(TriplexFont, HorizDir, size);
    OutTextXY(static_cast<std::int16_t>(x), 300, "Ag");
    x += TextWidth("Ag") + 4;
  }
  SetColor(15);
  SetTextStyle(TriplexFont, HorizDir, 6);
  OutTextXY(10, 360, "Amber Horizon");
  SetColor(13);
  SetTextStyle(SmallFont, HorizDir, 6);
  OutTextXY(10, 420, "Small");
  SetTextStyle(SansSerifFont, HorizDir, 6);
  OutTextXY(150, 420, "Sans serif");
  SetTextStyle(GothicFont, HorizDir, 6);
  OutTextXY(360, 420, "Gothic");
  SetColor(15);
  SetTextStyle(DefaultFont, HorizDir, 1);
  MoveTo(500, 470);
  OutText("Kalvex says:");
}

TEST(GraphTestScreen, TheDisplayShowsWhatTheLibraryDrew) {
  GraphScreen screen;
  FrameRecorder recorder;
  screen.machine().setFrontEnd(&recorder);
  DrawTestPicture();
  const std::vector<std::uint8_t> memory = screen.snapshot();
  screen.machine().advance(40 * machine::kNanosPerMilli);
  screen.machine().setFrontEnd(nullptr);
  ASSERT_FALSE(recorder.frames.empty());
  const machine::Frame& frame = recorder.frames.back();
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.pixels, memory);
  EXPECT_EQ(frame.colourAt(60, 160), machine::SixteenColours()[15]) << "the thick circle in white";
  EXPECT_EQ(frame.colourAt(175, 30), machine::SixteenColours()[4]) << "the red bar";
  std::string error;
  EXPECT_TRUE(host::WritePng(std::string(AMBER_BINARY_DIR) + "/graph_test_screen.png", frame, &error)) << error;
}

}  // namespace
}  // namespace amber
