// The player's overlay as the window draws it over the picture: when it is
// up, where its timeline lies and which moment a place on it stands for,
// what it shows in the PC's 8x16 characters, and that it is drawn again only
// when what it shows changes.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/window/player_overlay.h"

namespace amber {
namespace {

using host::OverlayImage;
using host::PixelRect;
using host::PlayerOverlay;
using host::PlayerTimeline;

constexpr machine::Nanos kSecond = 1'000'000'000;
constexpr std::int64_t kWall = 1'000 * kSecond;  // any moment of the host's clock

PlayerTimeline Timeline(machine::Nanos now, bool paused) {
  PlayerTimeline t;
  t.now = now;
  t.length = 100 * kSecond;
  t.step = 2;
  t.stepName = "SecondStep";
  t.paused = paused;
  t.marks = {{1, "FirstStep", 0, true}, {2, "SecondStep", 25 * kSecond, true}, {3, "ThirdStep", 75 * kSecond, false}};
  return t;
}

int CountColour(const OverlayImage& image, std::uint32_t argb, int y0 = 0) {
  int n = 0;
  for (int y = y0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) n += image.argb[static_cast<std::size_t>(y * image.width + x)] == argb;
  return n;
}

constexpr std::uint32_t kAmber = 0xFFFFA820;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kText = 0xFFE8E8E8;

TEST(PlayerOverlay, UpWhilePausedAfterASeekOrTheMouseAndForANoticeNeverOtherwise) {
  const PixelRect picture{0, 0, 640, 480};
  PlayerOverlay overlay;
  EXPECT_EQ(overlay.update(Timeline(10 * kSecond, false), picture, kWall), nullptr);
  ASSERT_NE(overlay.update(Timeline(10 * kSecond, true), picture, kWall), nullptr);

  overlay.showUntil(kWall + PlayerOverlay::kShowAfterSeek);
  EXPECT_NE(overlay.update(Timeline(10 * kSecond, false), picture, kWall + kSecond), nullptr);
  EXPECT_EQ(overlay.nextChange(kWall + kSecond), kWall + PlayerOverlay::kShowAfterSeek);
  EXPECT_EQ(overlay.update(Timeline(10 * kSecond, false), picture, kWall + 3 * kSecond), nullptr);

  overlay.mouseMoved(100, 100, kWall + 10 * kSecond);
  EXPECT_NE(overlay.update(Timeline(10 * kSecond, false), picture, kWall + 11 * kSecond), nullptr);
  EXPECT_EQ(overlay.update(Timeline(10 * kSecond, false), picture, kWall + 13 * kSecond), nullptr);

  overlay.notice("Seeking is off", kWall + 20 * kSecond);
  EXPECT_NE(overlay.update(Timeline(10 * kSecond, false), picture, kWall + 21 * kSecond), nullptr);
  EXPECT_EQ(overlay.update(Timeline(10 * kSecond, false), picture, kWall + 24 * kSecond), nullptr);

  overlay.toggleKeys();
  const OverlayImage* keys = overlay.update(Timeline(10 * kSecond, false), picture, kWall + 30 * kSecond);
  ASSERT_NE(keys, nullptr);
  EXPECT_GT(keys->height, 200) << "the key list stands above the timeline";
}

TEST(PlayerOverlay, TheTimelineAcrossThePicturesBottomStandsForTheRunsLength) {
  // A picture in a wider window (pillarboxed): the overlay lies over the picture.
  const PixelRect picture{160, 0, 960, 720};
  PlayerOverlay overlay;
  const OverlayImage* image = overlay.update(Timeline(50 * kSecond, true), picture, kWall);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->x, 160);
  EXPECT_EQ(image->width, 960);
  EXPECT_EQ(image->y + image->height, 720) << "along the bottom";
  EXPECT_LT(image->height, 720 / 5);
  // Half the run played: half the bar amber, in every row of the bar.
  int barRows = 0;
  for (int y = 0; y < image->height; ++y) {
    int amber = 0;
    for (int x = 0; x < image->width; ++x) amber += image->argb[static_cast<std::size_t>(y * image->width + x)] == kAmber;
    if (amber == 0) continue;
    ++barRows;
    EXPECT_NEAR(amber, (960 - 16) / 2, 4) << "row " << y;
  }
  EXPECT_EQ(barRows, 6);
  // Marks at the steps, the moment on display: white.
  EXPECT_GT(CountColour(*image, kWhite), 20);
  // Text in the PC's font, at the picture's scale (1 dot a pixel up to 959 rows high).
  EXPECT_GT(CountColour(*image, kText), 100);

  // The ends of the bar are the run's ends; a place between, its moment.
  EXPECT_EQ(overlay.timeAt(0), 0);
  EXPECT_EQ(overlay.timeAt(5000), 100 * kSecond);
  EXPECT_NEAR(static_cast<double>(overlay.timeAt(160 + 480)), 50.0 * kSecond, 0.5 * kSecond);

  // A press above the timeline is not on it; one on it follows the mouse and
  // seeks where it is let go.
  const int barY = image->y + image->height - 14;
  EXPECT_FALSE(overlay.press(640, 100, kWall));
  EXPECT_FALSE(overlay.release(640).has_value());
  EXPECT_TRUE(overlay.press(640, barY, kWall));
  EXPECT_TRUE(overlay.dragging());
  overlay.mouseMoved(400, barY, kWall);
  const auto to = overlay.release(400);
  ASSERT_TRUE(to.has_value());
  EXPECT_NEAR(static_cast<double>(*to), static_cast<double>(overlay.timeAt(400)), 1.0);
  EXPECT_LT(*to, 50 * kSecond);
  EXPECT_FALSE(overlay.dragging());
}

TEST(PlayerOverlay, DrawnAgainOnlyWhenWhatItShowsChanges) {
  const PixelRect picture{0, 0, 1280, 960};
  PlayerOverlay overlay;
  const OverlayImage* first = overlay.update(Timeline(10 * kSecond, true), picture, kWall);
  ASSERT_NE(first, nullptr);
  const std::uint64_t generation = first->generation;
  // The same state a little later: the same pixels.
  EXPECT_EQ(overlay.update(Timeline(10 * kSecond, true), picture, kWall + kSecond)->generation, generation);
  // The clock moved on a second: drawn again.
  EXPECT_NE(overlay.update(Timeline(11 * kSecond, true), picture, kWall + kSecond)->generation, generation);
  // Twice the size, twice the text: the font is scaled with the picture.
  const OverlayImage* big = overlay.update(Timeline(11 * kSecond, true), picture, kWall + kSecond);
  PlayerOverlay small;
  const OverlayImage* one = small.update(Timeline(11 * kSecond, true), {0, 0, 640, 480}, kWall);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(big->height, 2 * one->height);
  EXPECT_EQ(CountColour(*big, kText), 4 * CountColour(*one, kText));
}

}  // namespace
}  // namespace amber
