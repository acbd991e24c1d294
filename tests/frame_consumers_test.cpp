// What the outputs make of a frame: every row in the DAC colours it was
// drawn in (pictures, PNGs, the recorder's picture), and screenshots of the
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
#include "platform/host/outputs/recording_picture.h"
#include "platform/host/outputs/video_colour.h"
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

// The recorder's picture at (x, y) of its 1280x960, as stored.
host::YCbCr RecordedAt(const host::RecordingPicture& p, int x, int y) {
  const std::uint8_t* luma = p.data();
  const std::uint8_t* cb = luma + host::RecordingPicture::kLumaBytes;
  const std::uint8_t* cr = cb + host::RecordingPicture::kLumaBytes / 4;
  const auto c = static_cast<std::size_t>((y / 2) * 640 + x / 2);
  return {luma[static_cast<std::size_t>(y * 1280 + x)], cb[c], cr[c]};
}

TEST(FrameColours, EveryOutputShowsEachRowInTheColoursItWasDrawnIn) {
  const machine::Frame f = TornFrame();
  testing::ScratchDir dir("frame-colours");
  const RgbImage rgb = host::FrameToRgb(f);
  std::string error;
  ASSERT_TRUE(host::WritePng((dir.path() / "torn.png").string(), f, &error)) << error;
  const RgbImage png = ReadPng((dir.path() / "torn.png").string());
  host::RecordingPicture recorded;
  recorded.show(f);
  ASSERT_EQ(png.width, 4);
  ASSERT_EQ(png.height, 6);
  for (int y = 0; y < 6; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Expand(f.colourAt(3, y)), WantedAt(y));
    EXPECT_EQ(rgb.at(3, y), WantedAt(y));
    EXPECT_EQ(png.at(3, y), WantedAt(y));
    // The middle of the row's 160 rows of the recording.
    const Rgb want = WantedAt(y);
    EXPECT_EQ(RecordedAt(recorded, 1279, 160 * y + 80), host::Bt709Limited(want[0], want[1], want[2]));
  }
  // The same rows untorn: all blue.
  machine::Frame whole = f;
  whole.dacChanges.clear();
  recorded.show(whole);
  EXPECT_EQ(RecordedAt(recorded, 1279, 160 * 4 + 80), host::Bt709Limited(kBlue[0], kBlue[1], kBlue[2]));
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
  Nanos end = 0;
  {
    testing::TestPc t;
    testing::FrameRecorder rec;
    t.machine().setFrontEnd(&rec);
    script(t.machine());
    end = t.machine().now();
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
  // refresh by itself.) The last at the run's very end, after its last
  // refresh.
  ASSERT_GT(end, handedOver.back().time);
  const Nanos times[] = {handedOver[3].time, handedOver[3].time - 1, handedOver[4].time + 1, gapEnd - 1, gapEnd, end};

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
