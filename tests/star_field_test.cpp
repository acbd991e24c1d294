#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/star_field.h"
#include "support/run_once.h"
#include "support/test_pc.h"
#include "support/vector_scene_support.h"

namespace amber {
namespace {

using testing::LitPixels;

machine::MachineConfig FixedClock() {
  machine::MachineConfig config;
  config.timeOfDaySeconds = 9 * 3600.0 + 17 * 60.0 + 3.25;
  return config;
}

TEST(StarsTitle, ShowsTheCaptionAloneForOneSecond) {
  LitPixels shown;
  int looks = 0;
  testing::TestPc pc;
  testing::WaitWatcher watcher([&](int, int ms, const machine::VideoAdapter& video) {
    ++looks;
    if (ms == 1000) shown = testing::Lit(video.pixels());
  });
  pc.machine().setFrontEnd(&watcher);
  pc.startGraphics();
  // Something on the screen that the caption has to clear away first.
  SetFillStyle(SolidFill, 4);
  Bar(0, 0, 639, 479);
  StarsTitle();
  pc.machine().setFrontEnd(nullptr);
  EXPECT_EQ(testing::DelaysOf(pc.trace()), std::vector<int>{1000});
  EXPECT_EQ(looks, 1);
  const LitPixels after = testing::Lit(pc.video().pixels());
  const std::uint16_t colour = GetColor();
  const LitPixels probe = testing::ProbeTextStyle();

  testing::ReferenceScreen ref;
  const LitPixels caption = ref.text(TriplexFont, 6, 15, 159, 119, "Awesome Stars");
  EXPECT_EQ(testing::Differences(shown, caption), 0u)
      << "shown " << testing::Describe(shown) << ", the caption alone " << testing::Describe(caption);
  EXPECT_EQ(testing::Differences(after, caption), 0u);
  EXPECT_EQ(colour, 15);
  EXPECT_EQ(testing::Differences(probe, ref.text(TriplexFont, 6, 15, testing::kProbeX, testing::kProbeY,
                                                 testing::kProbeText)),
            0u);
}

struct FieldRun {
  testing::PhosphorSummary seen;
  machine::Nanos start = 0, end = 0;
  std::size_t delays = 0;
  LitPixels final;
  std::uint16_t colour = 99;
  LitPixels probe;
};

// The field after its title card, watched refresh by refresh from the first
// refresh that no longer glows with the caption it cleared away.
FieldRun RunField() {
  FieldRun r;
  testing::TestPc pc{FixedClock()};
  pc.startGraphics();
  Randomize();
  StarsTitle();
  const std::size_t delaysBefore = testing::DelaysOf(pc.trace()).size();
  r.start = pc.machine().now();
  r.seen.from = pc.machine().nextRefreshTime() + 1;
  pc.machine().setFrontEnd(&r.seen);
  StarField();
  r.end = pc.machine().now();
  r.delays = testing::DelaysOf(pc.trace()).size() - delaysBefore;
  r.final = testing::Lit(pc.video().pixels());
  // Two more refreshes: the one showing the last stars, then one after them.
  pc.machine().advance(pc.machine().nextRefreshTime() - r.end + 20 * machine::kNanosPerMilli);
  pc.machine().setFrontEnd(nullptr);
  r.colour = GetColor();
  r.probe = testing::ProbeTextStyle();
  std::printf("[ star field ] %.1f ms of virtual time, %zu refreshes watched\n",
              machine::ToMillis(r.end - r.start), r.seen.refreshes.size());
  return r;
}

using StarFieldTest = testing::RunOnce<&RunField>;

TEST_F(StarFieldTest, NoStarEverLandsOnTheCentreCross) {
  const FieldRun& r = run();
  for (int x : {319, 320})
    for (int y = 0; y < testing::kScreenH; ++y) ASSERT_FALSE(r.seen.ever(x, y)) << "star at (" << x << "," << y << ")";
  for (int y : {239, 240})
    for (int x = 0; x < testing::kScreenW; ++x) ASSERT_FALSE(r.seen.ever(x, y)) << "star at (" << x << "," << y << ")";
}

// Over 18,000 stars every column and row beside the cross and at the screen's
// edges gets some: places 0..638 and 0..478, pushed a pixel outward.
TEST_F(StarFieldTest, StarsReachTheEdgesAndBothSidesOfTheCross) {
  const FieldRun& r = run();
  auto columnLit = [&](int x) {
    for (int y = 0; y < testing::kScreenH; ++y)
      if (r.seen.ever(x, y)) return true;
    return false;
  };
  auto rowLit = [&](int y) {
    for (int x = 0; x < testing::kScreenW; ++x)
      if (r.seen.ever(x, y)) return true;
    return false;
  };
  for (int x : {0, 1, 318, 321, 638, 639}) EXPECT_TRUE(columnLit(x)) << "column " << x;
  for (int y : {0, 1, 238, 241, 478, 479}) EXPECT_TRUE(rowLit(y)) << "row " << y;
}

// 300 frames of 60 fresh stars: as many distinct places as that many random
// throws give (some coincide, a few fall off the top and left edges, those of
// the first refresh are not watched), never more; and all of them white.
TEST_F(StarFieldTest, ThreeHundredFramesOfSixtyWhiteStars) {
  const FieldRun& r = run();
  std::size_t stars = 0;
  for (bool b : r.seen.everLit) stars += b ? 1 : 0;
  EXPECT_GE(stars, 16'800u);
  EXPECT_LE(stars, 18'000u);
  std::size_t notWhite = 0;
  for (int c = 1; c < 256; ++c)
    if (c != 15) notWhite += r.seen.colourCounts[static_cast<std::size_t>(c)];
  EXPECT_EQ(notWhite, 0u);
  EXPECT_EQ(r.delays, 0u);
}

TEST_F(StarFieldTest, StarsShowInEveryRefreshWhileItRuns) {
  const FieldRun& r = run();
  ASSERT_GE(r.seen.refreshes.size(), 10u);
  for (const auto& f : r.seen.refreshes) {
    if (f.time > r.end) break;
    EXPECT_GT(f.lit, 0u) << "dark refresh at " << machine::ToMillis(f.time) << " ms";
  }
}

TEST_F(StarFieldTest, EndsBlackWithTheCaptionsDrawingState) {
  const FieldRun& r = run();
  EXPECT_TRUE(r.final.empty()) << testing::Describe(r.final);
  // The refresh after the end shows nothing either.
  ASSERT_FALSE(r.seen.refreshes.empty());
  EXPECT_EQ(r.seen.refreshes.back().lit, 0u);
  EXPECT_EQ(r.colour, 15);
  testing::ReferenceScreen ref;
  EXPECT_EQ(testing::Differences(r.probe, ref.text(TriplexFont, 6, 15, testing::kProbeX, testing::kProbeY,
                                                     testing::kProbeText)),
            0u);
}

}  // namespace
}  // namespace amber
