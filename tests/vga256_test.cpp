/*
 * Drives the mode 13h routines on an emulated PC: switching mode, plotting pixels, building the
 * palette ramp, uploading it and rotating it. Each test calls the scene functions directly, then
 * reads the result back from video memory, the DAC, the tables or the recorded trace events. Tests
 * that touch the screen or DAC set the mode first, because that also fixes the colours and blank
 * memory they compare against. The rotation tests use a table with no repeated entry, so every
 * misplaced colour shows.
 */
#include "scenes/vga256/vga256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/machine/palette.h"
#include "platform/machine/video_mode.h"
#include "support/test_pc.h"
#include "support/vga256_support.h"

namespace amber {
namespace {

using machine::Rgb6;
using testing::TestPc;

machine::MachineConfig FixedClock() {
  machine::MachineConfig config;
  config.timeOfDaySeconds = 10 * 3600.0;
  return config;
}

// A table whose 194 entries are all different, each component a valid 6-bit level.
RampTable DistinctTable() {
  // Red and green together encode the index, k = 64 * g + r, which keeps entries distinct although
  // each level stays below 64. Entry 130, for example, is {2, 2, 17}.
  RampTable t{};
  for (std::size_t k = 0; k < t.size(); ++k)
    t[k] = {static_cast<std::uint8_t>(k % 64), static_cast<std::uint8_t>(k / 64),
            static_cast<std::uint8_t>((k * 5 + 7) % 64)};
  return t;
}

Rgb6 AsRgb(const RampEntry& e) { return {e.r, e.g, e.b}; }

class Vga256Test : public ::testing::Test {
 protected:
  // The scene variables are global and outlive a test, so a ramp or counter left by one test would
  // otherwise reach the next. The member pc is already constructed when this runs.
  void SetUp() override { testing::ResetVga256ProgramState(); }
  TestPc pc{FixedClock()};
};

TEST_F(Vga256Test, ModeSwitchClearsMemoryAndLoadsTheDefaultColours) {
  SetMode13h();
  // Pixels and palette are dirtied first, so that the second mode switch has something to clear
  // and restore.
  PlotPixel(0, 0, 9);
  PlotPixel(319, 199, 200);
  PlotPixel(160, 100, 1);
  RampTable table = DistinctTable();
  UploadPalette(table);

  SetMode13h();
  EXPECT_EQ(pc.video().biosMode(), machine::kMode320x200x256);
  EXPECT_EQ(pc.countPixels(0), 320u * 200u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(pc.video().dac()[i], machine::DefaultPalette256()[i]) << i;

  const auto modes = pc.trace().eventsOf("mode");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes.back().integer("mode"), 19);
}

TEST_F(Vga256Test, PixelsLandRowAfterRowAndReadBack) {
  SetMode13h();
  struct Point {
    std::int16_t x, y;
    std::uint8_t colour;
  };
  // Offsets 319 and 320, the end of row 0 and the start of row 1, would expose a wrong row pitch.
  // No colour is 0, so the final count of zero pixels can subtract exactly these six points.
  const Point points[] = {{0, 0, 1}, {319, 0, 2}, {0, 1, 3}, {319, 199, 255}, {0, 199, 5}, {123, 87, 192}};
  for (const auto& p : points) PlotPixel(p.x, p.y, p.colour);
  for (const auto& p : points) {
    EXPECT_EQ(pc.video().pixels()[static_cast<std::size_t>(320 * p.y + p.x)], p.colour) << p.x << "," << p.y;
    EXPECT_EQ(PixelAt(p.x, p.y), p.colour) << p.x << "," << p.y;
  }
  EXPECT_EQ(pc.countPixels(0), 320u * 200u - std::size(points));
}

TEST_F(Vga256Test, RampHoldsThreeGradientsThatCloseIntoAWheel) {
  BuildPaletteRamp();
  struct Expected {
    std::size_t entry;
    RampEntry colour;
  };
  // The gradients meet at doubled colours: 64 and 65 are both full red, 128 and 129 both full
  // blue, 192 and 1 both full green. Entries 0 and 193 lie outside the wheel.
  const Expected keys[] = {
      {0, {14, 14, 14}},  {1, {0, 63, 0}},   {2, {1, 62, 0}},   {33, {32, 31, 0}}, {64, {63, 0, 0}},
      {65, {63, 0, 0}},   {66, {62, 0, 1}},  {128, {0, 0, 63}}, {129, {0, 0, 63}}, {130, {0, 1, 62}},
      {161, {0, 32, 31}}, {192, {0, 63, 0}}, {193, {0, 0, 0}},
  };
  for (const auto& k : keys) EXPECT_EQ(PaletteRamp[k.entry], k.colour) << "entry " << k.entry;

  // No seam anywhere on the wheel 1..192: neighbours differ by at most one
  // level per component, and the whole wheel stays within 6 bits.
  for (std::size_t i = 1; i <= 192; ++i) {
    const RampEntry& a = PaletteRamp[i];
    // The modulo makes entry 192 the neighbour of entry 1. A step may total 2 because one
    // component falls as another rises.
    const RampEntry& b = PaletteRamp[i % 192 + 1];
    EXPECT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 2) << i;
    EXPECT_LE(std::max({a.r, a.g, a.b}), 63) << i;
  }
}

TEST_F(Vga256Test, RampCanCountWithACallersOwnCounter) {
  // A value the ramp's counting would overwrite if it still used the global counter.
  PaletteIndex = -7;
  std::int16_t own = 0;
  BuildPaletteRamp(own);
  EXPECT_EQ(PaletteIndex, -7);
  EXPECT_EQ(PaletteRamp[129], (RampEntry{0, 0, 63}));
}

TEST_F(Vga256Test, UploadLoadsRegisters0To192AndNoMore) {
  SetMode13h();
  const RampTable table = DistinctTable();
  UploadPalette(table);
  for (int i = 0; i <= 192; ++i) EXPECT_EQ(pc.video().dac()[i], AsRgb(table[i])) << i;
  // The table also has an entry 193, so a count one too high would change register 193 here.
  for (int i = 193; i < 256; ++i) EXPECT_EQ(pc.video().dac()[i], machine::DefaultPalette256()[i]) << i;

  const auto dac = pc.trace().eventsOf("dac");
  ASSERT_EQ(dac.size(), 1u);
  EXPECT_EQ(dac[0].integer("first"), 0);
  EXPECT_EQ(dac[0].integer("count"), 193);
}

// Entry i of first..last takes entry first + (i + shift) mod n of the table
// before the call; everything outside the range stays.
struct RotationCase {
  const char* name;
  std::int16_t first, last, shift;
  // Gives, for an entry inside the range, the index it is taken from in the table before the call.
  std::size_t (*source)(std::size_t);
};

const RotationCase kRotations[] = {
    {"shift 0 moves one place", 1, 192, 0, [](std::size_t i) { return testing::RotatedSource(i, 1); }},
    {"shift 191 is a full turn", 1, 192, 191, [](std::size_t i) { return i; }},
    {"shift 45 moves 46 places", 1, 192, 45, [](std::size_t i) { return testing::RotatedSource(i, 46); }},
    {"shift past a turn", 1, 192, 200, [](std::size_t i) { return testing::RotatedSource(i, 201 % 192); }},
    // The index is i + shift, not i - first + shift: a range starting at 3
    // turns by three more places than its shift.
    {"range 3..7 with shift 0", 3, 7, 0, [](std::size_t i) { return 3 + i % 5; }},
    {"first equals last", 50, 50, 17, [](std::size_t i) { return i; }},
    {"first after last", 100, 20, 4, [](std::size_t i) { return i; }},
};

TEST_F(Vga256Test, RotationMovesOnlyItsRangeAndAlwaysUploads) {
  SetMode13h();
  for (const auto& c : kRotations) {
    SCOPED_TRACE(c.name);
    const RampTable before = DistinctTable();
    RampTable table = before;
    const std::size_t uploadsBefore = pc.trace().eventsOf("dac").size();

    RotatePalette(table, c.first, c.last, c.shift);

    for (std::size_t i = 0; i < table.size(); ++i) {
      // A reversed range such as 100..20 contains no entry, so the whole table must stay as it
      // was.
      const bool inRange = c.first <= c.last && static_cast<std::int16_t>(i) >= c.first &&
                           static_cast<std::int16_t>(i) <= c.last;
      EXPECT_EQ(table[i], inRange ? before[c.source(i)] : before[i]) << "entry " << i;
    }
    const auto dac = pc.trace().eventsOf("dac");
    // Exactly one more upload is expected per call, even when the range is empty or the turn is
    // full.
    ASSERT_EQ(dac.size(), uploadsBefore + 1);
    EXPECT_EQ(dac.back().integer("first"), 0);
    EXPECT_EQ(dac.back().integer("count"), 193);
    for (int i = 0; i <= 192; ++i) ASSERT_EQ(pc.video().dac()[i], AsRgb(table[i])) << "register " << i;
  }
}

TEST_F(Vga256Test, SuccessiveRotationsAddUp) {
  SetMode13h();
  const RampTable before = DistinctTable();
  RampTable table = before;
  const std::int16_t shifts[] = {0, 5, 149, 191, 30};
  std::size_t places = 0;
  for (auto s : shifts) {
    RotatePalette(table, 1, 192, s);
    // A call moves shift + 1 places, so these five add up to 1 + 6 + 150 + 192 + 31 = 380, which
    // is 188 modulo 192; entry 1 ends up with the original entry 189.
    places += static_cast<std::size_t>(s) + 1;
  }
  for (std::size_t i = 1; i <= 192; ++i)
    EXPECT_EQ(table[i], before[testing::RotatedSource(i, places % 192)]) << i;
  EXPECT_EQ(table[0], before[0]);
  EXPECT_EQ(table[193], before[193]);
}

TEST_F(Vga256Test, EachUploadWaitsForItsOwnRefresh) {
  SetMode13h();
  RampTable table = DistinctTable();
  for (int k = 0; k < 20; ++k) RotatePalette(table, 1, 192, 3);
  const auto dac = pc.trace().eventsOf("dac");
  ASSERT_EQ(dac.size(), 20u);
  const machine::Nanos period = testing::Mode13hRefreshPeriod();
  // Successive uploads must lie one refresh apart, within 50 microseconds. Two uploads sharing a
  // refresh, or one skipping a refresh, would fail.
  for (std::size_t k = 1; k < dac.size(); ++k)
    EXPECT_NEAR(static_cast<double>(dac[k].time - dac[k - 1].time), static_cast<double>(period), 50'000.0)
        << k;
}

}  // namespace
}  // namespace amber
