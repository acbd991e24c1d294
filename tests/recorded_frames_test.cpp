// What a recording holds, decoded again with the real ffmpeg: the colours of
// the screenshots taken at the same moments, and every distinct refresh of a
// stretch at its own time, with no frames beyond those and the held ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/common/front_end_fan_out.h"
#include "platform/host/outputs/screenshots.h"
#include "platform/host/outputs/video_recorder.h"
#include "platform/machine/video_mode.h"
#include "support/frame_probe.h"
#include "support/media_probe.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using host::VideoRecorder;
using machine::Nanos;
using testing::kFrameSeconds;
using testing::Seconds;

constexpr Nanos kMs = machine::kNanosPerMilli;

// 640x480: sixteen upright bands, colour k from x = 40k.
void PaintSixteenBands(machine::Machine& m) {
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) m.video().writePixel(x, y, static_cast<std::uint8_t>(x / 40));
}

// 320x200: the default DAC's 256 colours as a 16x16 grid of 20x12 cells,
// colour 16 * row + column.
constexpr int kCellW = 20, kCellH = 12;
void PaintRamp(machine::Machine& m) {
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int row = std::min(15, y / kCellH);
      m.video().writePixel(x, y, static_cast<std::uint8_t>(16 * row + x / kCellW));
    }
}

// A point to compare, in the mode's own pixels (a screenshot's).
struct Sample {
  int x, y;
};

TEST(RecordedFrames, ColoursMatchTheScreenshotsOfTheSameMoments) {
  testing::ScratchDir dir("recorded-colours");
  const std::string video = (dir.path() / "colours.mp4").string();
  const std::string bandsShot = (dir.path() / "bands.png").string();
  const std::string rampShot = (dir.path() / "ramp.png").string();
  std::string error;
  auto recorder = VideoRecorder::Start(video, &error);
  ASSERT_TRUE(recorder) << error;
  testing::TestPc t;
  machine::Machine& m = t.machine();
  constexpr Nanos kSegment = 500 * kMs;
  const Nanos bandsAt = m.now() + kSegment / 2;
  const Nanos rampAt = m.now() + kSegment + kSegment / 2;
  host::ScreenshotOutput shots({{bandsAt, bandsShot}, {rampAt, rampShot}});
  host::FrontEndFanOut fanOut;
  fanOut.add(recorder.get());
  fanOut.add(&shots);
  m.setFrontEnd(&fanOut);
  m.setVideoMode(machine::kMode640x480x16);
  PaintSixteenBands(m);
  m.advance(kSegment);
  m.setVideoMode(machine::kMode320x200x256);
  PaintRamp(m);
  m.advance(kSegment);
  fanOut.finish(m);
  m.setFrontEnd(nullptr);
  recorder->commit();
  shots.commit();
  std::vector<std::string> errors;
  fanOut.collectErrors(errors);
  ASSERT_TRUE(errors.empty()) << errors.front();

  const auto frames = testing::VideoFrames(video);
  const auto pictures = testing::DecodeRgb(video, (dir.path() / "picture.raw").string(), 1280, 960);
  ASSERT_EQ(frames.size(), pictures.size());

  struct Check {
    const char* name;
    Nanos at;
    std::string shot;
    int width, height;  // the mode's, which the screenshot keeps
    std::vector<Sample> samples;
  };
  std::vector<Sample> bands, ramp;
  for (int k = 0; k < 16; ++k) bands.push_back({40 * k + 20, 240});
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 16; ++column) ramp.push_back({kCellW * column + kCellW / 2, kCellH * row + kCellH / 2});
  const Check checks[] = {{"the sixteen colours", bandsAt, bandsShot, 640, 480, bands},
                          {"the mode 13h ramp", rampAt, rampShot, 320, 200, ramp}};
  for (const Check& c : checks) {
    SCOPED_TRACE(c.name);
    const auto shot = testing::ReadImageRgb(c.shot, (dir.path() / "shot.raw").string());
    ASSERT_EQ(shot.size(), static_cast<std::size_t>(c.width * c.height * 3));
    const auto& picture = pictures[testing::FrameShownAt(frames, frames[0].time + Seconds(c.at - recorder->startTime()))];
    int worst = 0;
    for (const Sample s : c.samples) {
      // The same point of the picture, which fills 1280x960.
      const int x = s.x * 1280 / c.width, y = s.y * 960 / c.height;
      for (int k = 0; k < 3; ++k) {
        const int want = shot[static_cast<std::size_t>((s.y * c.width + s.x) * 3 + k)];
        const int got = picture[static_cast<std::size_t>((y * 1280 + x) * 3 + k)];
        worst = std::max(worst, std::abs(got - want));
        EXPECT_LE(std::abs(got - want), 2) << "at " << s.x << "," << s.y << " channel " << k << ": " << got
                                           << " for " << want;
      }
    }
    std::cout << c.name << ": largest difference " << worst << "\n";
  }
}

// The bar pattern of one picture: which of 40 columns (16 pixels of 640, 8
// of 320) are lit on the middle row.
using Bars = std::array<bool, 40>;

Bars BarsOf(const machine::Frame& f) {
  Bars b{};
  const int step = f.width / 40;
  for (int c = 0; c < 40; ++c) b[static_cast<std::size_t>(c)] = f.at(c * step + step / 2, f.height / 2) != 0;
  return b;
}

Bars BarsOf(const std::vector<std::uint8_t>& luma) {  // 320x240
  Bars b{};
  for (int c = 0; c < 40; ++c) b[static_cast<std::size_t>(c)] = luma[static_cast<std::size_t>(120 * 320 + c * 8 + 4)] > 128;
  return b;
}

void DrawBar(machine::Machine& m, int column, std::uint8_t colour) {
  const int step = m.video().surfaceWidth() / 40;
  for (int y = 0; y < m.video().surfaceHeight(); ++y)
    for (int x = column * step; x < (column + 1) * step; ++x) m.video().writePixel(x, y, colour);
}

TEST(RecordedFrames, EveryDistinctRefreshIsAFrameAtItsTime) {
  testing::ScratchDir dir("recorded-refreshes");
  const std::string video = (dir.path() / "refreshes.mkv").string();
  std::string error;
  auto recorder = VideoRecorder::Start(video, &error);
  ASSERT_TRUE(recorder) << error;
  testing::TestPc t;
  machine::Machine& m = t.machine();

  // Every refresh as the machine made it; the distinct ones are those that
  // differ from the refresh before.
  struct Shown {
    Nanos time;
    Bars bars;
    bool newMode;
  };
  std::vector<Shown> distinct;
  machine::Frame previous;
  int refreshes = 0;
  testing::FrameProbe probe([&](const machine::Frame& f) {
    ++refreshes;
    const bool newMode = refreshes == 1 || f.biosMode != previous.biosMode;
    if (newMode || f.pixels != previous.pixels || f.palette != previous.palette)
      distinct.push_back({f.time, BarsOf(f), newMode});
    previous = f;
  });
  host::FrontEndFanOut fanOut;
  fanOut.add(recorder.get());
  fanOut.add(&probe);
  m.setFrontEnd(&fanOut);

  // 640x480 at 59.94 Hz: a bar moving by irregular steps, held for one to
  // forty refreshes; then the screen cleared.
  m.setVideoMode(machine::kMode640x480x16);
  const Nanos vgaPeriod = m.nextRefreshTime() - m.now();
  const int holds[] = {1, 1, 3, 1, 40, 2, 1, 1, 7, 1};
  int column = 0;
  for (int hold : holds) {
    DrawBar(m, column, 0);
    column = (column + 7) % 40;
    DrawBar(m, column, 15);
    m.advance(hold * vgaPeriod);
  }
  for (int y = 0; y < 480; ++y) m.video().fillSpan(y, 0, 639, 0);
  m.advance(10 * vgaPeriod);
  // 320x200 at 70 Hz: a new bar every refresh, none of them lost.
  m.setVideoMode(machine::kMode320x200x256);
  const Nanos period13h = m.nextRefreshTime() - m.now();
  for (int i = 0; i < 12; ++i) {
    DrawBar(m, (3 * i) % 40, 15);
    m.advance(period13h);
  }
  m.advance(30 * period13h);
  fanOut.finish(m);
  m.setFrontEnd(nullptr);
  recorder->commit();
  ASSERT_TRUE(recorder->ok()) << recorder->error();

  const auto frames = testing::VideoFrames(video);
  const auto pictures = testing::DecodeLuma(video, (dir.path() / "picture.raw").string(), 320, 240);
  ASSERT_EQ(frames.size(), pictures.size());
  ASSERT_GT(distinct.size(), 20u);
  EXPECT_LT(static_cast<int>(distinct.size()), refreshes / 2);
  // No more frames than the distinct refreshes and the held ones.
  EXPECT_EQ(static_cast<std::int64_t>(frames.size()), recorder->framesWritten());
  EXPECT_EQ(frames.size(), distinct.size() + static_cast<std::size_t>(recorder->heldFrames()));
  EXPECT_LE(recorder->heldFrames(), 2);

  // Each distinct refresh, in order, as a frame at its time, a keyframe where
  // a new mode starts or the screen was cleared. The file's first frame is
  // the start of the recording (a .mkv starts both streams a little later,
  // where the sound encoder's first block ends).
  const Nanos start = recorder->startTime();
  std::size_t next = 0;
  for (const Shown& d : distinct) {
    const double due = frames[0].time + Seconds(d.time - start);
    while (next < frames.size() && frames[next].time < due - kFrameSeconds) ++next;
    ASSERT_LT(next, frames.size()) << "no frame for the refresh at " << due << " s";
    EXPECT_NEAR(frames[next].time, due, kFrameSeconds) << "refresh at " << due << " s";
    EXPECT_EQ(BarsOf(pictures[next]), d.bars) << "refresh at " << due << " s";
    const bool cleared = std::none_of(d.bars.begin(), d.bars.end(), [](bool lit) { return lit; });
    if (d.newMode || cleared) {
      EXPECT_TRUE(frames[next].key) << "refresh at " << due << " s";
    }
    ++next;
  }
}

}  // namespace
}  // namespace amber
