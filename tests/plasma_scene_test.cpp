#include "scenes/vga256/plasma_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

machine::MachineConfig FixedClock() {
  machine::MachineConfig config;
  config.timeOfDaySeconds = 14 * 3600.0 + 0.5;
  return config;
}

// --- The whole scene -------------------------------------------------------------

struct PlasmaRun {
  std::vector<std::uint8_t> pixels;
  RampTable ramp{};
  std::int16_t frame = 0, shift = 0;
  std::vector<machine::TraceEvent> dac;
  std::vector<testing::RefreshLog::Refresh> refreshes;
  machine::Frame title;
  std::int64_t delayMs = 0;
  machine::Palette finalDac{};
  int finalMode = 0;
  bool keyStillWaiting = false;
  std::size_t refreshesWhileBuilding = 0;
};

PlasmaRun RunPlasma(bool keyWaiting, std::uint32_t seedBefore = 1) {
  PlasmaRun run;
  TestPc pc{FixedClock()};
  testing::RefreshLog log;
  pc.machine().setFrontEnd(&log);
  pc.startGraphics();
  // Something on the screen that the title card has to clear away.
  SetFillStyle(1, 4);
  Bar(0, 0, 639, 479);
  testing::ResetVga256ProgramState();
  if (keyWaiting) pc.machine().keyboard().push({0x39, ' '});
  pc.pc().runtime().setRandSeed(seedBefore);

  PlasmaScene();

  run.pixels = testing::Mode13hPicture(pc.video());
  run.ramp = PaletteRamp;
  run.frame = PlasmaFrame;
  run.shift = PlasmaShift;
  run.dac = pc.trace().eventsOf("dac");
  run.refreshes = log.refreshes;
  run.title = log.last16;
  run.delayMs = pc.totalDelayMs();
  run.finalDac = pc.video().dac();
  run.finalMode = pc.video().biosMode();
  run.keyStillWaiting = pc.machine().keyboard().waiting();
  pc.machine().setFrontEnd(nullptr);
  return run;
}

PlasmaRun RunPlasmaPlain() { return RunPlasma(false); }
using PlasmaSceneTest = testing::RunOnce<&RunPlasmaPlain>;

TEST_F(PlasmaSceneTest, TitleCardOnAClearedScreenThenOneSecond) {
  const machine::Frame& f = run().title;
  ASSERT_EQ(f.biosMode, machine::kMode640x480x16);
  std::size_t white = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const bool inWord = x >= 200 && x <= 439 && y >= 240 && y <= 279;
      const std::uint8_t c = f.at(x, y);
      if (!inWord) {
        ASSERT_EQ(c, 0) << x << "," << y;
      } else {
        ASSERT_TRUE(c == 0 || c == 15) << x << "," << y;
        white += c == 15;
      }
    }
  // Six letters of 40x40 cells: a good share of the box is lit.
  EXPECT_GT(white, 6u * 200u);
  EXPECT_EQ(run().delayMs, 1000);
}

TEST_F(PlasmaSceneTest, GenerationSetsEveryPixelToALevel) {
  ASSERT_EQ(run().finalMode, machine::kMode320x200x256);
  ASSERT_EQ(run().pixels.size(), 320u * 200u);
  const auto [lo, hi] = std::minmax_element(run().pixels.begin(), run().pixels.end());
  EXPECT_GE(*lo, 1);
  EXPECT_LE(*hi, 192);

  // A cloud, not noise and not a flat fill: neighbours differ by about a level
  // while the picture spans a good part of the wheel.
  long long steps = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 319; ++x)
      steps += std::abs(run().pixels[static_cast<std::size_t>(320 * y + x)] -
                        run().pixels[static_cast<std::size_t>(320 * y + x + 1)]);
  EXPECT_LT(static_cast<double>(steps) / (199.0 * 320.0), 3.0);
  EXPECT_GT(*hi - *lo, 20);
}

TEST_F(PlasmaSceneTest, SevenHundredFramesLeaveTheWheelTurnedBy46) {
  EXPECT_EQ(run().frame, 700);
  EXPECT_EQ(run().shift, 100);

  BuildPaletteRamp();
  const RampTable built = PaletteRamp;
  for (std::size_t i = 1; i <= 192; ++i) EXPECT_EQ(run().ramp[i], built[testing::RotatedSource(i, 46)]) << i;
  EXPECT_EQ(run().ramp[0], (RampEntry{14, 14, 14}));
  EXPECT_EQ(run().ramp[193], (RampEntry{0, 0, 0}));

  for (int i = 0; i <= 192; ++i)
    EXPECT_EQ(run().finalDac[i], (Rgb6{run().ramp[i].r, run().ramp[i].g, run().ramp[i].b})) << i;
  for (int i = 193; i < 256; ++i) EXPECT_EQ(run().finalDac[i], machine::DefaultPalette256()[i]) << i;
}

TEST_F(PlasmaSceneTest, OneRotationPerRefresh) {
  // The ramp's first upload, then 700 rotations.
  ASSERT_EQ(run().dac.size(), 701u);
  const machine::Nanos period = testing::Mode13hRefreshPeriod();
  for (std::size_t k = 2; k < run().dac.size(); ++k)
    ASSERT_NEAR(static_cast<double>(run().dac[k].time - run().dac[k - 1].time), static_cast<double>(period),
                50'000.0)
        << "upload " << k;

  // Register 0 stays grey on every refresh from the first upload on; once
  // the cloud is built the picture stands still while the colours flow.
  std::size_t animated = 0, building = 0;
  const testing::RefreshLog::Refresh* previous = nullptr;
  for (const auto& r : run().refreshes) {
    if (r.time <= run().dac[0].time || r.biosMode != machine::kMode320x200x256) continue;
    ASSERT_EQ(r.palette[0], (Rgb6{14, 14, 14})) << r.time;
    // Each rotation lands in the blanking: no refresh shows two of them.
    ASSERT_EQ(r.dacChanges, 0u) << r.time;
    if (r.time > run().dac[1].time) {
      ++animated;
      if (previous) {
        ASSERT_EQ(r.pictureHash, previous->pictureHash) << r.time;
      }
      previous = &r;
    } else {
      ++building;
    }
  }
  EXPECT_GE(animated, 699u);

  const double generationMs = machine::ToMillis(run().dac[1].time - run().dac[0].time);
  const double animationMs = machine::ToMillis(run().dac.back().time - run().dac[1].time);
  RecordProperty("generation_ms", std::to_string(generationMs));
  RecordProperty("animation_ms", std::to_string(animationMs));
  std::printf("plasma: generation %.1f ms over %zu refreshes, animation %.1f ms\n", generationMs, building,
              animationMs);
}

TEST_F(PlasmaSceneTest, TheCloudComesFromTheClockNotFromTheGeneratorsPast) {
  // Same time of day, a different generator state before the scene: the
  // scene seeds again from the clock, so the cloud is the same.
  const PlasmaRun other = RunPlasma(false, 0xABCDEF01u);
  EXPECT_EQ(other.pixels, run().pixels);
}

TEST(PlasmaSceneKeyTest, AWaitingKeyLeavesOnlyTheCornersAndStaysWaiting) {
  const PlasmaRun run = RunPlasma(true);
  std::size_t lit = 0;
  for (std::size_t i = 0; i < run.pixels.size(); ++i)
    if (run.pixels[i] != 0) ++lit;
  EXPECT_EQ(lit, 4u);
  const std::size_t corners[] = {0, 319, 320 * 199 + 319, 320 * 199};
  for (auto c : corners) {
    EXPECT_GE(run.pixels[c], 1) << c;
    EXPECT_LE(run.pixels[c], 192) << c;
  }
  EXPECT_TRUE(run.keyStillWaiting);
  EXPECT_EQ(run.dac.size(), 701u);
  EXPECT_EQ(run.frame, 700);
}

// --- Midpoints and rectangles ----------------------------------------------------

class PlasmaPartsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMode13h(); }
  // Seeds the generator from the clock and returns the first n reals it will
  // hand out, read off a second PC seeded at the same virtual moment.
  std::vector<double> SeedAndForesee(std::size_t n) {
    std::vector<double> r;
    {
      TestPc replay{FixedClock()};
      SetMode13h();
      Randomize();
      for (std::size_t k = 0; k < n; ++k) r.push_back(RandomReal());
    }
    Randomize();
    return r;
  }
  TestPc pc{FixedClock()};
};

TEST(EdgeLevelTest, KeepsLevelsWithin1To192) {
  struct Case {
    double v;
    int level;
  };
  const Case cases[] = {{-40.0, 1},     {0.0, 1},     {0.99, 1},      {1.0, 1},     {1.99, 1},
                        {2.0, 2},       {97.5, 97},   {191.999, 191}, {192.0, 192}, {192.5, 192},
                        {192.999, 192}, {193.0, 192}, {400.0, 192}};
  for (const auto& c : cases) EXPECT_EQ(EdgeLevel(c.v), c.level) << c.v;
}

TEST_F(PlasmaPartsTest, EdgeMidpointIsTheRealMeanPlusAnOffsetAcrossTheLength) {
  struct EdgeCase {
    std::uint8_t a, b;
    std::int16_t length;
    bool vertical;
  };
  const EdgeCase cases[] = {
      {3, 4, 2, false},                           // a mean of 3.5: 4 appears only when the halves are kept
      {3, 4, 2, true},     {190, 192, 4, false},  // reaches past 192
      {192, 192, 4, true}, {1, 1, 4, false},      // falls below 1
      {1, 2, 12, true},    {100, 50, 12, false},  // the offset spans -6..+6
      {120, 120, 3, true},                        // odd length: the midpoint sits one short of the centre
  };
  constexpr int kRepeats = 10;
  const std::vector<double> r = SeedAndForesee(std::size(cases) * kRepeats);

  std::size_t draw = 0;
  for (int j = 0; j < kRepeats; ++j)
    for (std::size_t c = 0; c < std::size(cases); ++c) {
      const EdgeCase& e = cases[c];
      const auto xa = static_cast<std::int16_t>(16 * c);
      const auto ya = static_cast<std::int16_t>(e.vertical ? 20 + 15 * j : j);
      const auto xb = static_cast<std::int16_t>(e.vertical ? xa : xa + e.length);
      const auto yb = static_cast<std::int16_t>(e.vertical ? ya + e.length : ya);
      const auto xm = static_cast<std::int16_t>((xa + xb) / 2);
      const auto ym = static_cast<std::int16_t>((ya + yb) / 2);
      PlotPixel(xa, ya, e.a);
      PlotPixel(xb, yb, e.b);

      SetEdgeMidpoint(xa, ya, xm, ym, xb, yb);
      const std::uint8_t expected = EdgeLevel((e.a + e.b) / 2.0 + (r[draw++] - 0.5) * e.length);
      ASSERT_EQ(PixelAt(xm, ym), expected) << "case " << c << " repeat " << j;
      // Once set, a midpoint is left alone and costs no random number: the
      // next case would see a different real if it did.
      SetEdgeMidpoint(xa, ya, xm, ym, xb, yb);
      ASSERT_EQ(PixelAt(xm, ym), expected);
    }
}

TEST_F(PlasmaPartsTest, SmallestRectanglesStopOrSplitOnce) {
  // 2x2 pixels: no inner point; nothing is drawn.
  PlotPixel(10, 10, 50);
  PlotPixel(11, 10, 60);
  PlotPixel(11, 11, 70);
  PlotPixel(10, 11, 80);
  SubdivideRect(10, 10, 11, 11);
  EXPECT_EQ(pc.countLit(0, 0, 319, 199), 4u);

  // Three pixels in a row: the middle one is still to do.
  PlotPixel(20, 30, 5);
  PlotPixel(22, 30, 9);
  SubdivideRect(20, 30, 22, 30);
  EXPECT_NE(PixelAt(21, 30), 0);
  EXPECT_EQ(pc.countLit(0, 0, 319, 199), 7u);

  // Two columns, three rows: the sides get their midpoints; the top and
  // bottom edges, one pixel long, have their midpoint on an end and keep it.
  const std::size_t litBefore = pc.countLit(0, 0, 319, 199);
  PlotPixel(40, 40, 100);
  PlotPixel(41, 40, 100);
  PlotPixel(41, 42, 100);
  PlotPixel(40, 42, 100);
  SubdivideRect(40, 40, 41, 42);
  EXPECT_EQ(pc.countLit(40, 40, 41, 42), 6u);
  EXPECT_EQ(pc.countLit(0, 0, 319, 199), litBefore + 6u);
}

TEST_F(PlasmaPartsTest, EdgesGoTopRightBottomLeftAndTheCentreIsTheCornerMean) {
  PlotPixel(0, 0, 10);
  PlotPixel(2, 0, 20);
  PlotPixel(2, 2, 30);
  PlotPixel(0, 2, 41);
  const std::vector<double> r = SeedAndForesee(5);
  SubdivideRect(0, 0, 2, 2);

  EXPECT_EQ(PixelAt(1, 0), EdgeLevel(15.0 + (r[0] - 0.5) * 2));
  EXPECT_EQ(PixelAt(2, 1), EdgeLevel(25.0 + (r[1] - 0.5) * 2));
  EXPECT_EQ(PixelAt(1, 2), EdgeLevel(35.5 + (r[2] - 0.5) * 2));
  EXPECT_EQ(PixelAt(0, 1), EdgeLevel(25.5 + (r[3] - 0.5) * 2));
  EXPECT_EQ(PixelAt(1, 1), 25);   // (10 + 20 + 30 + 41) / 4.0, truncated
  EXPECT_EQ(RandomReal(), r[4]);  // four edges drew four reals; the centre none
}

TEST_F(PlasmaPartsTest, ARectangleFillsExactlyItsOwnArea) {
  const std::int16_t x1 = 37, y1 = 20, x2 = 101, y2 = 77;
  PlotPixel(x1, y1, 1);
  PlotPixel(x2, y1, 192);
  PlotPixel(x2, y2, 96);
  PlotPixel(x1, y2, 150);
  SubdivideRect(x1, y1, x2, y2);
  for (std::int16_t y = 0; y < 200; ++y)
    for (std::int16_t x = 0; x < 320; ++x) {
      const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
      const std::uint8_t v = PixelAt(x, y);
      if (inside) {
        ASSERT_GE(v, 1) << x << "," << y;
        ASSERT_LE(v, 192) << x << "," << y;
      } else {
        ASSERT_EQ(v, 0) << x << "," << y;
      }
    }
}

TEST_F(PlasmaPartsTest, AWaitingKeyStopsTheRecursionBeforeAnything) {
  PlotPixel(0, 0, 10);
  PlotPixel(100, 0, 20);
  PlotPixel(100, 100, 30);
  PlotPixel(0, 100, 40);
  pc.machine().keyboard().push({0x1C, '\r'});
  SubdivideRect(0, 0, 100, 100);
  EXPECT_EQ(pc.countLit(0, 0, 319, 199), 4u);
  EXPECT_TRUE(KeyPressed());
}

}  // namespace
}  // namespace amber
