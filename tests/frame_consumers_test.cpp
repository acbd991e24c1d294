// What the outputs make of a frame: every row in the DAC colours it was
// drawn in (pictures, PNGs, the recorder's images), and screenshots of the
// last refresh handed over by their time.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/common/png_writer.h"
#include "platform/host/outputs/picture_stream.h"
#include "platform/host/outputs/screenshots.h"
#include "platform/machine/palette.h"
#include "support/frame_recorder.h"
#include "support/png_file.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using host::RgbImage;
using testing::ReadPng;
using machine::Nanos;
using machine::Rgb6;
using Rgb = std::array<std::uint8_t, 3>;

Rgb Expand(Rgb6 c) { return {machine::Expand6To8(c.r), machine::Expand6To8(c.g), machine::Expand6To8(c.b)}; }

// Six rows of index 1: blue at the top, red from row 2, blue again from row 5
// (and index 2 changed on row 3, which no pixel shows).
machine::Frame TornFrame() {
  machine::Frame f;
  f.width = 4;
  f.height = 6;
  f.pixels.assign(24, 1);
  f.palette = machine::DefaultPalette16();
  f.dacChanges = {{2, 1, {63, 0, 0}}, {3, 2, {0, 0, 0}}, {5, 1, {0, 0, 42}}};
  return f;
}

const Rgb kBlue = Expand({0, 0, 42});
const Rgb kRed = Expand({63, 0, 0});

Rgb WantedAt(int y) { return y >= 2 && y < 5 ? kRed : kBlue; }

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The colour of (x, y) in an uncompressed bottom-up BMP of 8 or 24 bits a pixel.
Rgb BmpAt(const std::vector<std::uint8_t>& bmp, int x, int y) {
  const std::uint32_t pixels = Le32(bmp, 10), width = Le32(bmp, 18), height = Le32(bmp, 22);
  const int bits = bmp[28];
  const std::size_t stride = (width * static_cast<std::uint32_t>(bits / 8) + 3) & ~3u;
  const std::size_t row = pixels + (height - 1 - static_cast<std::uint32_t>(y)) * stride;
  if (bits == 24) {
    const std::size_t p = row + static_cast<std::size_t>(x) * 3;
    return {bmp[p + 2], bmp[p + 1], bmp[p]};
  }
  const std::size_t entry = 54 + 4 * static_cast<std::size_t>(bmp[row + static_cast<std::size_t>(x)]);
  return {bmp[entry + 2], bmp[entry + 1], bmp[entry]};
}

TEST(FrameColours, EveryOutputShowsEachRowInTheColoursItWasDrawnIn) {
  const machine::Frame f = TornFrame();
  testing::ScratchDir dir("frame-colours");
  const RgbImage rgb = host::FrameToRgb(f);
  std::string error;
  ASSERT_TRUE(host::WritePng((dir.path() / "torn.png").string(), f, &error)) << error;
  const RgbImage png = ReadPng((dir.path() / "torn.png").string());
  std::vector<std::uint8_t> bmp;
  host::PictureStream::Encode(f, bmp);
  ASSERT_EQ(png.width, 4);
  ASSERT_EQ(png.height, 6);
  for (int y = 0; y < 6; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Expand(f.colourAt(3, y)), WantedAt(y));
    EXPECT_EQ(rgb.at(3, y), WantedAt(y));
    EXPECT_EQ(png.at(3, y), WantedAt(y));
    EXPECT_EQ(BmpAt(bmp, 3, y), WantedAt(y));
  }
  // Untorn, the recorder's image keeps its one palette of 256 colours.
  machine::Frame whole = f;
  whole.dacChanges.clear();
  host::PictureStream::Encode(whole, bmp);
  EXPECT_EQ(bmp[28], 8);
  EXPECT_EQ(BmpAt(bmp, 3, 4), kBlue);
}

// A screenshot at MS shows the last refresh handed over at or before MS,
// also across a mode set, which drops the frame the beam was drawing: from
// the last handover in the old mode to the first in the new can be almost
// two of the old mode's periods.
TEST(Screenshots, ShowTheLastRefreshHandedOverByTheirTime) {
  // Each period paints the corner of the screen in a colour of its own;
  // halfway through the sixth, the mode changes.
  const auto script = [](machine::Machine& m) {
    m.setVideoMode(machine::kMode640x480x16);
    for (int i = 0; i < 6; ++i) {
      for (int y = 0; y < 4; ++y) m.video().fillSpan(y, 0, 3, static_cast<std::uint8_t>(1 + i));
      m.waitForRetrace();
    }
    m.advance(10 * machine::kNanosPerMilli);
    m.setVideoMode(machine::kMode320x200x256);
    for (int y = 0; y < 4; ++y) m.video().fillSpan(y, 0, 3, 14);
    m.advance(40 * machine::kNanosPerMilli);
  };
  struct Shown {
    Nanos time;
    Rgb corner;
  };
  std::vector<Shown> handedOver;
  {
    testing::TestPc t;
    testing::FrameRecorder rec;
    t.machine().setFrontEnd(&rec);
    script(t.machine());
    t.machine().setFrontEnd(nullptr);
    for (const machine::Frame& f : rec.frames) handedOver.push_back({f.time, host::FrameToRgb(f).at(0, 0)});
  }
  ASSERT_GE(handedOver.size(), 9u);
  // The old mode's last refresh and the new mode's first, around the set.
  std::size_t newMode = 0;
  while (handedOver[newMode].corner != Expand(machine::DefaultPalette256()[14])) ++newMode;
  const Nanos gapStart = handedOver[newMode - 1].time, gapEnd = handedOver[newMode].time;
  ASSERT_GT(gapEnd - gapStart, 20 * machine::kNanosPerMilli);
  // (No shot just after gapStart: the one before gapEnd must keep that
  // refresh by itself.)
  const Nanos times[] = {handedOver[3].time, handedOver[3].time - 1, handedOver[4].time + 1, gapEnd - 1, gapEnd,
                         gapEnd + 100 * machine::kNanosPerMilli};

  testing::ScratchDir dir("screenshots-by-time");
  std::vector<host::Screenshot> shots;
  for (std::size_t i = 0; i < std::size(times); ++i)
    shots.push_back({times[i], (dir.path() / ("shot" + std::to_string(i) + ".png")).string()});
  {
    testing::TestPc t;
    host::ScreenshotOutput output(shots);
    t.machine().setFrontEnd(&output);
    script(t.machine());
    output.finish(t.machine());
    t.machine().setFrontEnd(nullptr);
    EXPECT_FALSE(std::filesystem::exists(shots.front().path)) << "no shot has its name before the commit";
    output.commit();
  }
  for (std::size_t i = 0; i < std::size(times); ++i) {
    SCOPED_TRACE(i);
    const Shown* want = nullptr;
    for (const Shown& s : handedOver)
      if (s.time <= times[i]) want = &s;
    ASSERT_NE(want, nullptr);
    const RgbImage shot = ReadPng(shots[i].path);
    ASSERT_GT(shot.width, 0);
    EXPECT_EQ(shot.at(0, 0), want->corner);
  }
}

}  // namespace
}  // namespace amber
