// The recording's picture, before any encoder sees it: the DAC's colours in
// BT.709 limited range, each mode laid out on the 1280x960 picture as its
// screenshot shows it, and colour samples that never mix two rows of a mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/outputs/recording_picture.h"
#include "platform/host/outputs/video_colour.h"
#include "platform/machine/palette.h"
#include "platform/machine/video_mode.h"

namespace amber {
namespace {

using host::RecordingPicture;
using host::YCbCr;
using Change = RecordingPicture::Change;

constexpr int kW = RecordingPicture::kWidth;
constexpr int kH = RecordingPicture::kHeight;

// What a player does with the stream's tags: BT.709's matrix, limited range,
// back to 8-bit RGB (written from the standard's definition, not from the
// code under test).
std::array<double, 3> ToRgb(YCbCr c) {
  const double kr = 0.2126, kb = 0.0722, kg = 1.0 - kr - kb;
  const double y = (c.y - 16) / 219.0, pb = (c.cb - 128) / 224.0, pr = (c.cr - 128) / 224.0;
  const double r = y + 2 * (1 - kr) * pr;
  const double b = y + 2 * (1 - kb) * pb;
  const double g = (y - kr * r - kb * b) / kg;
  return {r * 255, g * 255, b * 255};
}

YCbCr At(const RecordingPicture& p, int x, int y) {
  const std::uint8_t* luma = p.data();
  const std::uint8_t* cb = luma + RecordingPicture::kLumaBytes;
  const std::uint8_t* cr = cb + RecordingPicture::kLumaBytes / 4;
  const auto c = static_cast<std::size_t>((y / 2) * (kW / 2) + x / 2);
  return {luma[static_cast<std::size_t>(y * kW + x)], cb[c], cr[c]};
}

machine::Frame MakeFrame(int biosMode, const machine::Palette& palette) {
  const machine::ModeInfo& info = machine::ModeInfoFor(biosMode);
  machine::Frame f;
  f.biosMode = biosMode;
  f.width = info.width;
  f.height = info.height;
  f.refreshHz = info.refreshHz;
  f.pixels.assign(static_cast<std::size_t>(f.width * f.height), 0);
  f.palette = palette;
  return f;
}

void FillRandom(machine::Frame& f, unsigned seed, int colours) {
  std::mt19937 rng(seed);
  for (auto& p : f.pixels) p = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(colours));
}

TEST(RecordingColours, EveryDacColourComesBackWithinOneLevel) {
  // The sixteen colours, the whole of mode 13h's default DAC (its grey ramp
  // and hue blocks) and every sixteenth 6-bit colour besides, through the
  // table and back as a player decodes it, rounded to 8 bits.
  std::vector<machine::Rgb6> colours(machine::SixteenColours().begin(), machine::SixteenColours().end());
  colours.insert(colours.end(), machine::DefaultPalette256().begin(), machine::DefaultPalette256().end());
  for (int v = 0; v < 64 * 64 * 64; v += 16)
    colours.push_back({static_cast<std::uint8_t>(v >> 12), static_cast<std::uint8_t>((v >> 6) & 63),
                       static_cast<std::uint8_t>(v & 63)});
  long worst = 0;
  for (const machine::Rgb6 c : colours) {
    const std::uint8_t rgb[3] = {machine::Expand6To8(c.r), machine::Expand6To8(c.g), machine::Expand6To8(c.b)};
    const YCbCr stored = host::Bt709Limited(rgb[0], rgb[1], rgb[2]);
    const auto back = ToRgb(stored);
    for (int k = 0; k < 3; ++k) {
      const long level = std::clamp(std::lround(back[static_cast<std::size_t>(k)]), 0L, 255L);
      worst = std::max(worst, std::abs(level - rgb[k]));
    }
  }
  EXPECT_LE(worst, 1);
  // The ends of the range are the standard's.
  EXPECT_EQ(host::Bt709Limited(0, 0, 0), (YCbCr{16, 128, 128}));
  EXPECT_EQ(host::Bt709Limited(255, 255, 255), (YCbCr{235, 128, 128}));
}

// Mode 13h and 640x480 come out as their screenshot does, doubled: every
// output pixel shows the colour of the screenshot's pixel at half its
// position, exactly, in luma and in both colour differences. Random pixels
// make every source pixel differ from its neighbours, so a colour sample that
// took in two source pixels (a row boundary inside a 2x2 block) would show.
TEST(RecordingPicture, GraphicsModesAreTheirScreenshotDoubledWithNoColourMixed) {
  for (int mode : {machine::kMode320x200x256, machine::kMode640x480x16}) {
    SCOPED_TRACE(mode);
    machine::Frame f = MakeFrame(mode, machine::DefaultPalette256());
    FillRandom(f, 7, mode == machine::kMode640x480x16 ? 16 : 256);
    RecordingPicture picture;
    EXPECT_EQ(picture.show(f), Change::NewScene);
    const host::RgbImage shot = host::FrameToAspectRgb(f);
    ASSERT_EQ(shot.width * 2, kW);
    ASSERT_EQ(shot.height * 2, kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const auto rgb = shot.at(x / 2, y / 2);
        if (At(picture, x, y) != host::Bt709Limited(rgb[0], rgb[1], rgb[2])) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// Mode 13h's rows are 4 or 6 output rows high, every one starting on an even
// row; the picture is filled to its edges.
TEST(RecordingPicture, ModeThirteenRowsStartOnEvenRows) {
  machine::Frame f = MakeFrame(machine::kMode320x200x256, machine::DefaultPalette256());
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) f.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(y % 2 ? 15 : 1);
  RecordingPicture picture;
  picture.show(f);
  std::vector<int> starts{0};
  for (int y = 1; y < kH; ++y)
    if (At(picture, 0, y).y != At(picture, 0, y - 1).y) starts.push_back(y);
  ASSERT_EQ(starts.size(), 200u);
  starts.push_back(kH);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    EXPECT_EQ(starts[i] % 2, 0) << "row " << i;
    const int height = starts[i + 1] - starts[i];
    EXPECT_TRUE(height == 4 || height == 6) << "row " << i << " is " << height << " high";
  }
}

// Text cells are 16 columns wide and their rows 38 or 40 high, each starting
// on an even row, so cell rows of different colours never share a colour
// sample; glyph lines inside a cell take 2 or 3 rows each.
TEST(RecordingPicture, TextCellRowsNeverShareAColourSample) {
  machine::Frame f = MakeFrame(machine::kModeText80x25, machine::DefaultPalette16());
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 720; ++x) {
      const int cellRow = y / machine::kCellHeight;
      const int cellColumn = x / machine::kCellWidth;
      // Background red or blue by cell row, a white glyph line every 4th line.
      const bool glyph = y % 4 == 0 && (cellColumn % 2 == 0);
      f.pixels[static_cast<std::size_t>(y * 720 + x)] = static_cast<std::uint8_t>(glyph ? 15 : cellRow % 2 ? 1 : 4);
    }
  RecordingPicture picture;
  picture.show(f);
  // Cell row boundaries: where the colour at an odd cell column (no glyphs)
  // changes between red and blue.
  std::vector<int> starts{0};
  const int plainColumn = 16 + 8;  // inside cell column 1
  for (int y = 1; y < kH; ++y)
    if (At(picture, plainColumn, y).cr != At(picture, plainColumn, y - 1).cr) starts.push_back(y);
  ASSERT_EQ(starts.size(), 25u);
  starts.push_back(kH);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    EXPECT_EQ(starts[i] % 2, 0) << "cell row " << i;
    const int height = starts[i + 1] - starts[i];
    EXPECT_TRUE(height == 38 || height == 40) << "cell row " << i << " is " << height << " high";
  }
  // Every colour sample of a glyph-free cell column is pure red or pure blue.
  const YCbCr pureRed = host::Bt709Limited(170, 0, 0), pureBlue = host::Bt709Limited(0, 0, 170);
  for (int y = 0; y < kH; y += 2) {
    const YCbCr c = At(picture, plainColumn, y);
    const bool isRed = c.cb == pureRed.cb && c.cr == pureRed.cr;
    const bool isBlue = c.cb == pureBlue.cb && c.cr == pureBlue.cr;
    EXPECT_TRUE(isRed || isBlue) << "row " << y;
  }
  // Glyph lines: 2 or 3 rows each, and each 9-dot cell 16 columns wide.
  int run = 0;
  std::vector<int> glyphRuns;
  for (int y = 0; y < starts[1]; ++y) {
    if (At(picture, 0, y).y == host::Bt709Limited(255, 255, 255).y) {
      ++run;
    } else if (run > 0) {
      glyphRuns.push_back(run);
      run = 0;
    }
  }
  ASSERT_EQ(glyphRuns.size(), 4u);
  for (int r : glyphRuns) EXPECT_TRUE(r == 2 || r == 3) << r;
  const int glyphRow = 0;
  EXPECT_EQ(At(picture, 15, glyphRow).y, host::Bt709Limited(255, 255, 255).y);
  EXPECT_NE(At(picture, 16, glyphRow).y, host::Bt709Limited(255, 255, 255).y);
  EXPECT_EQ(At(picture, 32, glyphRow).y, host::Bt709Limited(255, 255, 255).y);
}

// What the recorder learns from each refresh: nothing new, a change, or a
// new scene (mode set, screen cleared to one colour) that deserves a
// keyframe; a DAC change alone repaints the picture.
TEST(RecordingPicture, SaysWhatARefreshChanged) {
  RecordingPicture picture;
  machine::Frame f = MakeFrame(machine::kMode640x480x16, machine::DefaultPalette16());
  FillRandom(f, 3, 16);
  EXPECT_EQ(picture.show(f), Change::NewScene);
  EXPECT_EQ(picture.show(f), Change::None);

  f.pixels[640 * 300 + 17] ^= 1;
  EXPECT_EQ(picture.show(f), Change::Drawn);
  EXPECT_EQ(At(picture, 34, 600), host::Bt709LimitedColours{}.table(f.palette)[f.pixels[640 * 300 + 17]]);

  f.palette[f.pixels[0]] = {63, 0, 0};
  EXPECT_EQ(picture.show(f), Change::Drawn);
  EXPECT_EQ(At(picture, 0, 0), host::Bt709Limited(255, 0, 0));

  std::fill(f.pixels.begin(), f.pixels.end(), 0);
  EXPECT_EQ(picture.show(f), Change::NewScene);
  EXPECT_EQ(picture.show(f), Change::None);

  machine::Frame other = MakeFrame(machine::kMode320x200x256, machine::DefaultPalette256());
  EXPECT_EQ(picture.show(other), Change::NewScene);
  EXPECT_EQ(At(picture, 1279, 959), (YCbCr{16, 128, 128}));
}

}  // namespace
}  // namespace amber
