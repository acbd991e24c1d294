/*
 * Plays the noise scene on an emulated PC from a fixed generator seed, then checks the title, the
 * pixels, the palette rotation and the timing. RunNoise does the playing and copies the results
 * into a NoiseRun, which the tests read through run(). Two tests also work out their own answer:
 * one replays the generator from the same seed, the other builds the ramp afresh. The seed has to
 * be set before the scene draws its first number, or the replay would not match.
 */
#include "scenes/vga256/noise_scene.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/machine/palette.h"
#include "platform/machine/video_mode.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"
#include "scenes/vga256/vga256.h"
#include "support/run_once.h"
#include "support/test_pc.h"
#include "support/vga256_support.h"

namespace amber {
namespace {

using machine::Rgb6;
using testing::TestPc;

// The generator's state as the scene starts; the scene does not seed it.
constexpr std::uint32_t kSeed = 0x5EED1234u;

// Holds copies only, because the PC and the refresh log they come from are locals of RunNoise and
// are gone when it returns.
struct NoiseRun {
  std::vector<std::uint8_t> pixels;
  RampTable ramp{};
  std::vector<machine::TraceEvent> dac;
  std::vector<testing::RefreshLog::Refresh> refreshes;
  machine::Frame title;
  std::int64_t delayMs = 0;
  int finalMode = 0;
};

NoiseRun RunNoise() {
  NoiseRun run;
  machine::MachineConfig config;
  config.timeOfDaySeconds = 23 * 3600.0;
  TestPc pc{config};
  testing::RefreshLog log;
  pc.machine().setFrontEnd(&log);
  pc.startGraphics();
  // What the scene before left on the screen: the title goes over it.
  SetFillStyle(1, 1);
  // Colour 1 covers all 640x480 pixels, so a scene that cleared the screen before its title would
  // leave 0 there and fail the title test.
  Bar(0, 0, 639, 479);
  testing::ResetVga256ProgramState();
  pc.pc().runtime().setRandSeed(kSeed);

  NoiseScene();

  run.pixels = testing::Mode13hPicture(pc.video());
  run.ramp = PaletteRamp;
  run.dac = pc.trace().eventsOf("dac");
  run.refreshes = log.refreshes;
  run.title = log.last16;
  run.delayMs = pc.totalDelayMs();
  run.finalMode = pc.video().biosMode();
  // The log is declared after the PC and so is destroyed before it; detaching it here keeps the
  // machine from holding a pointer to a dead object.
  pc.machine().setFrontEnd(nullptr);
  return run;
}

using NoiseSceneTest = testing::RunOnce<&RunNoise>;

TEST_F(NoiseSceneTest, TitleGoesOverWhateverIsOnScreenThenTwoSeconds) {
  const machine::Frame& f = run().title;
  ASSERT_EQ(f.biosMode, machine::kMode640x480x16);
  std::size_t white = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const bool inTitle = x >= 200 && x <= 391 && y >= 200 && y <= 215;
      const std::uint8_t c = f.at(x, y);
      if (!inTitle) {
        ASSERT_EQ(c, 1) << x << "," << y;
      } else {
        ASSERT_TRUE(c == 1 || c == 15) << x << "," << y;
        white += c == 15;
      }
    }
  EXPECT_GT(white, 11u * 40u);  // eleven glyphs and a blank, 16x16 each
  EXPECT_EQ(run().delayMs, 2000);
}

TEST_F(NoiseSceneTest, EveryPixelGetsARandomIndexBelow255) {
  ASSERT_EQ(run().finalMode, machine::kMode320x200x256);
  std::array<std::size_t, 256> counts{};
  for (auto p : run().pixels) ++counts[p];
  EXPECT_EQ(counts[255], 0u);
  // 64000 draws over 255 values: about 251 each. A pixel left out would
  // stay 0 and pile up there.
  for (int v = 0; v < 255; ++v) {
    // The spread to expect is about the square root of 251, near 16, so both limits lie more than
    // six spreads from the mean.
    EXPECT_GT(counts[static_cast<std::size_t>(v)], 150u) << v;
    EXPECT_LT(counts[static_cast<std::size_t>(v)], 360u) << v;
  }
}

// The same seed must give the same numbers in the same order: the second draw belongs to (0,1),
// which is index 320, not to (1,0). One draw too many or too few would shift the pixels after it.
TEST_F(NoiseSceneTest, FillGoesColumnByColumnWithOneDrawAPixel) {
  TestPc replay;
  replay.pc().runtime().setRandSeed(kSeed);
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; ++y)
      ASSERT_EQ(run().pixels[static_cast<std::size_t>(320 * y + x)], Random(255)) << x << "," << y;
}

TEST_F(NoiseSceneTest, ThreeHundredRotationsTurnTheWheelBy30) {
  BuildPaletteRamp();
  const RampTable built = PaletteRamp;
  for (std::size_t i = 1; i <= 192; ++i) EXPECT_EQ(run().ramp[i], built[testing::RotatedSource(i, 30)]) << i;
  EXPECT_EQ(run().ramp[0], (RampEntry{14, 14, 14}));
  EXPECT_EQ(run().ramp[193], (RampEntry{0, 0, 0}));

  ASSERT_EQ(run().dac.size(), 301u);  // the ramp, then 30 sweeps of 10
  const machine::Nanos period = testing::Mode13hRefreshPeriod();
  // Starts at 2 because the gap between uploads 0 and 1 holds the pixel fill. From there on each
  // gap must be one refresh, give or take 50 microseconds.
  for (std::size_t k = 2; k < run().dac.size(); ++k)
    ASSERT_NEAR(static_cast<double>(run().dac[k].time - run().dac[k - 1].time), static_cast<double>(period),
                50'000.0)
        << "upload " << k;

  const double fillMs = machine::ToMillis(run().dac[1].time - run().dac[0].time);
  const double animationMs = machine::ToMillis(run().dac.back().time - run().dac[1].time);
  RecordProperty("fill_ms", std::to_string(fillMs));
  std::printf("noise: fill %.1f ms, animation %.1f ms\n", fillMs, animationMs);
}

TEST_F(NoiseSceneTest, GreyAndTheDefaultColoursStandStillWhileTheWheelFlows) {
  const Rgb6 grey{14, 14, 14};
  std::size_t animated = 0, wheelChanges = 0;
  const testing::RefreshLog::Refresh* previous = nullptr;
  for (const auto& r : run().refreshes) {
    if (r.biosMode != machine::kMode320x200x256 || r.time <= run().dac[1].time) continue;
    ++animated;
    ASSERT_EQ(r.palette[0], grey) << r.time;
    ASSERT_EQ(r.dacChanges, 0u) << "a rotation torn at " << r.time;
    for (int i = 193; i <= 254; ++i)
      ASSERT_EQ(r.palette[i], machine::DefaultPalette256()[i]) << i << " @" << r.time;
    if (previous && previous->palette[1] != r.palette[1]) ++wheelChanges;
    // No pixel is drawn again once the animation runs.
    if (previous) {
      ASSERT_EQ(r.pictureHash, previous->pictureHash) << r.time;
    }
    previous = &r;
  }
  // Uploads 1 to 300 have 299 gaps between them, and refreshes up to upload 1 are skipped above,
  // hence 299.
  EXPECT_GE(animated, 299u);
  EXPECT_GE(wheelChanges, 290u);  // a new wheel position on (nearly) every refresh
}

}  // namespace
}  // namespace amber
