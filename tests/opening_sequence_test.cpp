// The opening of the demo as it runs: the title cards, the bars over the
// title reveal, the star caption and the star field, one after the other on
// one screen, each starting on what the one before left.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/bars_and_title.h"
#include "scenes/vector/star_field.h"
#include "scenes/vector/zoom_title.h"
#include "support/test_pc.h"
#include "support/vector_scene_support.h"

namespace amber {
namespace {

using testing::LitPixels;

machine::MachineConfig FixedClock() {
  machine::MachineConfig config;
  config.timeOfDaySeconds = 21 * 3600.0 + 4 * 60.0 + 0.75;
  return config;
}

struct Alone {
  std::vector<int> zoomDelays, barsDelays;
  LitPixels barsFinal;
};

// The title cards and the bars, each on a screen of its own.
Alone RunAlone() {
  Alone a;
  {
    testing::TestPc pc{FixedClock()};
    pc.startGraphics();
    ZoomTitle();
    a.zoomDelays = testing::DelaysOf(pc.trace());
  }
  {
    testing::TestPc pc{FixedClock()};
    pc.startGraphics();
    BarsAndTitle();
    a.barsDelays = testing::DelaysOf(pc.trace());
    a.barsFinal = testing::Lit(pc.video().pixels());
  }
  return a;
}

TEST(OpeningSequence, EachSceneTakesOverWhatTheOneBeforeLeft) {
  const Alone alone = RunAlone();
  ASSERT_FALSE(alone.barsFinal.empty());

  testing::TestPc pc{FixedClock()};
  const std::size_t zoomWaits = alone.zoomDelays.size();
  const std::size_t firstSweepEnd = zoomWaits + 56;
  std::size_t whiteInFirstSweep = 0, firstSweepLooks = 0;
  LitPixels caption;
  int captionWait = -1;
  testing::WaitWatcher watcher([&](int delay, int ms, const machine::VideoAdapter& video) {
    const auto n = static_cast<std::size_t>(delay);
    if (n >= zoomWaits && n < firstSweepEnd) {
      // The bars' first sweep runs over the black the cards left.
      ++firstSweepLooks;
      for (int y = 0; y < testing::kScreenH; ++y)
        for (int x = 0; x < testing::kScreenW; ++x) whiteInFirstSweep += video.readPixel(x, y) == 15 ? 1 : 0;
    }
    if (ms == 1000 && n > zoomWaits) {
      caption = testing::Lit(video.pixels());
      captionWait = delay;
    }
  });
  pc.machine().setFrontEnd(&watcher);
  pc.startGraphics();
  Randomize();

  const machine::Nanos cardsStart = pc.machine().now();
  ZoomTitle();
  const LitPixels afterCards = testing::Lit(pc.video().pixels());
  const machine::Nanos barsStart = pc.machine().now();
  BarsAndTitle();
  const LitPixels afterBars = testing::Lit(pc.video().pixels());
  const machine::Nanos captionStart = pc.machine().now();
  StarsTitle();
  const machine::Nanos fieldStart = pc.machine().now();
  StarField();
  const machine::Nanos fieldEnd = pc.machine().now();
  pc.machine().setFrontEnd(nullptr);
  const LitPixels afterField = testing::Lit(pc.video().pixels());
  const std::uint16_t colour = GetColor();
  const LitPixels probe = testing::ProbeTextStyle();
  const std::vector<int> delays = testing::DelaysOf(pc.trace());

  EXPECT_TRUE(afterCards.empty()) << testing::Describe(afterCards);
  EXPECT_GT(firstSweepLooks, 0u);
  EXPECT_EQ(whiteInFirstSweep, 0u);
  EXPECT_EQ(testing::Differences(afterBars, alone.barsFinal), 0u)
      << "after the cards " << testing::Describe(afterBars) << ", alone " << testing::Describe(alone.barsFinal);
  EXPECT_TRUE(afterField.empty()) << testing::Describe(afterField);

  // The waits: the cards', the bars', the caption's second, and none in the field.
  std::vector<int> expected = alone.zoomDelays;
  expected.insert(expected.end(), alone.barsDelays.begin(), alone.barsDelays.end());
  expected.push_back(1000);
  EXPECT_EQ(delays, expected);
  std::int64_t total = 0;
  for (int ms : delays) total += ms;
  EXPECT_EQ(total, 10'400 + 14'640 + 1'000);
  EXPECT_EQ(captionWait, static_cast<int>(delays.size()) - 1);

  testing::ReferenceScreen ref;
  // The caption clears the finished title away and stands alone.
  EXPECT_EQ(testing::Differences(caption, ref.text(TriplexFont, 6, 15, 159, 119, "Awesome Stars")), 0u)
      << testing::Describe(caption);
  // What the next scene inherits: white, triplex at size 6.
  EXPECT_EQ(colour, 15);
  EXPECT_EQ(testing::Differences(probe, ref.text(TriplexFont, 6, 15, testing::kProbeX, testing::kProbeY,
                                                 testing::kProbeText)),
            0u);
  std::printf("[ opening ] virtual time: title cards %.2f s, bars %.2f s, caption %.2f s, star field %.2f s\n",
              machine::ToMillis(barsStart - cardsStart) / 1e3, machine::ToMillis(captionStart - barsStart) / 1e3,
              machine::ToMillis(fieldStart - captionStart) / 1e3, machine::ToMillis(fieldEnd - fieldStart) / 1e3);
}

}  // namespace
}  // namespace amber
