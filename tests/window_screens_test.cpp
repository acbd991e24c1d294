// The window on screens unlike the developer's: a 16-bit display, a screen
// too small for the scale asked for. The window runs on each, in the DAC's
// colours as near as the display can show them, and says what it had to
// change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/host/window/window_front_end.h"
#include "platform/machine/video_mode.h"
#include "support/case_names.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using testing::RunDirCopy;
using testing::TraceLine;

// Paints four colour bands in the machine's video memory, lets the window show them, then reads
// the window back and compares the middle of each band with the DAC's colour.
TEST(WindowOnA16BitDisplay, ShowsEachColourAsNearAsTheDisplayHasIt) {
  if (!testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  testing::PrivateDisplay display("640x480x16");
  ASSERT_TRUE(display.running()) << "Xvfb did not start";
  testing::TestPc pc;
  host::WindowOptions options;
  options.scale = 1;
  options.sound = false;
  options.presenter = host::PresenterKind::Surface;
  host::WindowFrontEnd window(options);
  std::string error;
  ASSERT_TRUE(window.open(&error)) << error;
  machine::Machine& m = pc.machine();
  m.setFrontEnd(&window);
  m.setVideoMode(machine::kMode640x480x16);
  // Bands of colours 1 (blue), 2 (green), 12 (light red) and 15 (white).
  const std::uint8_t colours[] = {1, 2, 12, 15};
  // Each band is 120 rows: y / 120 gives 0 for rows 0 to 119 and 3 for rows 360 to 479.
  for (int y = 0; y < 480; ++y) m.video().fillSpan(y, 0, 639, colours[y / 120]);
  // A loaded host may skip a refresh, so several pass before the window is read.
  for (int i = 0; i < 10; ++i) m.advance(m.nextRefreshTime() - m.now());
  const host::RgbImage shown = window.captureWindow();
  // The machine holds a pointer to the window, which is destroyed before pc; detaching here also
  // covers an early return from the asserts below.
  m.setFrontEnd(nullptr);

  ASSERT_GE(shown.width, 640);
  ASSERT_GE(shown.height, 480);
  const host::PixelRect picture = window.pictureRect();
  for (int band = 0; band < 4; ++band) {
    const machine::Rgb6 dac = m.video().dac()[colours[band]];
    const std::array<int, 3> expected = {machine::Expand6To8(dac.r), machine::Expand6To8(dac.g),
                                         machine::Expand6To8(dac.b)};
    // The middle of a band stays clear of its edges: in a 480-line picture at y 0, band 2 is
    // sampled at 240 + 60 = 300.
    const auto got = shown.at(picture.x + picture.width / 2, picture.y + band * picture.height / 4 + picture.height / 8);
    // Five bits a channel put levels about 8 apart: 85 falls to level 10 of 31, which is 80 or 82
    // when widened.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 8) << "band " << band << " channel " << k;
  }
}

struct ScreenCase {
  const char* name;
  const char* screen;  // Xvfb's screen 0
  std::vector<std::string> options;
  // Null leaves the output unchecked; it does not demand silence.
  const char* said;  // on standard error, or null
};

// At 640x480 a step, scale 2 needs 1280x960 and fits 1280x1024, while 3 would need 1920x1440.
const ScreenCase kScreenCases[] = {
    {"SixteenBitDisplay", "640x480x16", {}, nullptr},
    {"ScaleLargerThanTheScreen", "1280x1024x24", {"--scale", "8"}, "--scale 8 does not fit the screen; it opens at 2"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ScreenCase's namespace.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class WindowScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(WindowScreen, TheDemoRunsInTheWindow) {
  const ScreenCase& c = GetParam();
  if (!testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  RunDirCopy run("window-screen");
  testing::PrivateDisplay display(c.screen);
  ASSERT_TRUE(display.running()) << "Xvfb did not start";
  testing::ScopedEnv audio("SDL_AUDIODRIVER", "dummy");

  std::vector<std::string> args = {"--seed", "1", "--from", "StarsTitle", "--to", "StarsTitle", "--trace",
                                   run.file("trace.jsonl")};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const auto result = run.run(args);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << run.output();
  if (c.said) {
    EXPECT_NE(run.output().find(c.said), std::string::npos) << run.output();
  }
  std::size_t presents = 0;
  for (const TraceLine& l : run.trace("trace.jsonl"))
    if (l["ev"] == "present") ++presents;
  // The caption's 1000 ms wait alone spans about 60 refreshes, so 30 leaves room for skipped ones.
  EXPECT_GT(presents, 30u) << "the window showed the refreshes";
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowScreen, ::testing::ValuesIn(kScreenCases), testing::ByName());

}  // namespace
}  // namespace amber
