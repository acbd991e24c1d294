// Screenshots on a headless machine: each shows the newest refresh handed
// over at or before its time, however long ago a mode set makes that, and
// takes its name only when the run's outputs are committed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/host/outputs/screenshots.h"
#include "platform/machine/machine.h"
#include "platform/machine/video_mode.h"
#include "support/png_file.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::kNanosPerMilli;
using machine::Nanos;
using Rgb = std::array<std::uint8_t, 3>;

constexpr Rgb kGreen = {0, 170, 0};  // colour 2 of both modes' default DACs
constexpr Rgb kRed = {170, 0, 0};    // colour 4

void Fill(machine::Machine& m, int width, int height, std::uint8_t colour) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) m.video().writePixel(x, y, colour);
}

struct Picture {
  int width = 0;
  int height = 0;
  Rgb middle{};
};

Picture Shot(const std::string& path) {
  const host::RgbImage image = testing::ReadPng(path);
  if (image.width == 0) return {};
  return {image.width, image.height, image.at(image.width / 2, image.height / 2)};
}

// A mode set starts the new mode's first period at once, when it is done:
// one begun 1 ms after a 640x480 refresh R lets one more 640x480 refresh
// through while it works (20 ms), and puts the first 320x200 refresh more
// than a 640x480 period after that one. A moment in the gap still has the
// last 640x480 refresh on display.
TEST(Screenshots, AMomentBetweenAModeSetAndTheNewModesFirstRefreshShowsTheLastRefreshHandedOver) {
  testing::ScratchDir dir("screenshots");
  testing::TestPc t;
  machine::Machine& m = t.machine();
  m.setVideoMode(machine::kMode640x480x16);
  Fill(m, 640, 480, 2);
  m.advance(100 * kNanosPerMilli);
  const Nanos r = m.nextRefreshTime();
  const Nanos period = std::llround(1e9 / machine::ModeInfoFor(machine::kMode640x480x16).refreshHz);
  const Nanos lastHandedOver = r + period;
  const Nanos gap = lastHandedOver + 17 * kNanosPerMilli + kNanosPerMilli / 2;

  host::ScreenshotOutput shots({{gap, "gap.png"},
                                {r + 60 * kNanosPerMilli, "after.png"},
                                {r + 500 * kNanosPerMilli, "past-the-end.png"}});
  m.setFrontEnd(&shots);
  m.advance(r + kNanosPerMilli - m.now());
  m.setVideoMode(machine::kMode320x200x256);
  Fill(m, 320, 200, 4);
  ASSERT_GT(m.now(), lastHandedOver) << "a 640x480 refresh came during the mode set";
  ASSERT_GT(m.nextRefreshTime(), gap) << "the gap lies before the first 320x200 refresh";
  m.advance(100 * kNanosPerMilli);
  shots.finish(m);
  m.setFrontEnd(nullptr);

  EXPECT_FALSE(fs::exists("gap.png")) << "no name before the commit";
  shots.commit();
  std::vector<std::string> errors;
  shots.collectErrors(errors);
  EXPECT_TRUE(errors.empty()) << errors.front();

  const Picture inTheGap = Shot("gap.png");
  EXPECT_EQ(inTheGap.width, 640);
  EXPECT_EQ(inTheGap.height, 480);
  EXPECT_EQ(inTheGap.middle, kGreen);
  for (const char* name : {"after.png", "past-the-end.png"}) {
    SCOPED_TRACE(name);
    const Picture p = Shot(name);
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 200);
    EXPECT_EQ(p.middle, kRed);
  }
}

TEST(Screenshots, ThrownAwayTheyLeaveTheEarlierFilesAndNoOthers) {
  testing::ScratchDir dir("screenshots");
  { std::ofstream("kept.png") << "earlier"; }
  testing::TestPc t;
  machine::Machine& m = t.machine();
  host::ScreenshotOutput shots({{100 * kNanosPerMilli, "kept.png"}, {200 * kNanosPerMilli, "new.png"}});
  m.setFrontEnd(&shots);
  m.setVideoMode(machine::kMode640x480x16);
  m.advance(300 * kNanosPerMilli);
  shots.finish(m);
  m.setFrontEnd(nullptr);
  EXPECT_EQ(shots.pendingPaths(), (std::vector<std::string>{"kept.png", "new.png"}));
  shots.discard();
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  std::ifstream in("kept.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
}

}  // namespace
}  // namespace amber
