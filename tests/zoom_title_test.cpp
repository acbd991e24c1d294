#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graph/graph.h"
#include "scenes/vector/zoom_title.h"
#include "support/run_once.h"
#include "support/test_pc.h"
#include "support/vector_scene_support.h"

namespace amber {
namespace {

using testing::Glyph;
using testing::LitPixels;

// The two cards as the viewer should see them: letters, and where each
// letter's left edge is at size 1 plus one.
struct Card {
  std::string letters;
  std::vector<std::int16_t> x;
};
const Card kCards[2] = {
    {"Kalvex", {106, 159, 212, 265, 318, 371}},
    {"Presents", {60, 120, 180, 240, 300, 360, 420, 480}},
};

Glyph CardGlyph(int card, int letter, int size) {
  return {kCards[card].letters[static_cast<std::size_t>(letter)],
          static_cast<std::int16_t>(kCards[card].x[static_cast<std::size_t>(letter)] - size), 100,
          static_cast<std::uint16_t>(size)};
}

// One 30 ms step of the animation: which letter of which card is up, at which
// size, and whether the card is growing or shrinking.
struct Step {
  int card;
  bool zoomIn;
  int letter;
  int size;
};

// What each wait of the scene should show, in order; holds are marked by a
// negative letter.
std::vector<Step> Schedule() {
  std::vector<Step> steps;
  for (int card = 0; card < 2; ++card) {
    const int n = static_cast<int>(kCards[card].letters.size());
    for (int i = 0; i < n; ++i)
      for (int s = 1; s <= 10; ++s) steps.push_back({card, true, i, s});
    steps.push_back({card, true, -1, 10});
    for (int i = 0; i < n; ++i)
      for (int s = 10; s >= 1; --s) steps.push_back({card, false, i, s});
  }
  return steps;
}

struct ZoomRun {
  std::vector<int> delays;
  std::vector<LitPixels> seen;  // by delay number; what each wait showed
  std::vector<bool> looked;     // a refresh fell inside that wait
  LitPixels final;
  std::uint16_t colour = 99;
  std::int16_t cpX = -1, cpY = -1;
  LitPixels probe;
};

// The scene runs once for all tests here: it is long and deterministic.
ZoomRun RunZoom() {
  ZoomRun r;
  testing::TestPc pc;
  testing::WaitWatcher watcher([&r](int delay, int, const machine::VideoAdapter& video) {
    const auto n = static_cast<std::size_t>(delay);
    if (r.seen.size() <= n) {
      r.seen.resize(n + 1);
      r.looked.resize(n + 1, false);
    }
    r.seen[n] = testing::Lit(video.pixels());
    r.looked[n] = true;
  });
  pc.machine().setFrontEnd(&watcher);
  pc.startGraphics();
  MoveTo(123, 45);
  ZoomTitle();
  pc.machine().setFrontEnd(nullptr);
  r.delays = testing::DelaysOf(pc.trace());
  r.final = testing::Lit(pc.video().pixels());
  r.colour = GetColor();
  r.cpX = GetX();
  r.cpY = GetY();
  SetColor(15);
  r.probe = testing::ProbeTextStyle();
  return r;
}

using ZoomTitleTest = testing::RunOnce<&RunZoom>;

TEST_F(ZoomTitleTest, WaitsThirtyMsPerStepAndASecondPerHold) {
  std::vector<int> expected;
  for (const Step& step : Schedule()) expected.push_back(step.letter < 0 ? 1000 : 30);
  EXPECT_EQ(run().delays, expected);
  std::int64_t total = 0;
  for (int ms : run().delays) total += ms;
  EXPECT_EQ(total, 10400);
}

TEST_F(ZoomTitleTest, EachCardStandsWholeAtSizeTenDuringItsHold) {
  const ZoomRun& r = run();
  ASSERT_GE(r.seen.size(), 202u);
  testing::ReferenceScreen ref;
  // The letters' left edges at size 10, as listed for each card.
  const std::vector<std::int16_t> standingX[2] = {{96, 149, 202, 255, 308, 361},
                                                  {50, 110, 170, 230, 290, 350, 410, 470}};
  const std::size_t holds[2] = {60, 201};
  for (int card = 0; card < 2; ++card) {
    std::vector<Glyph> alone;
    for (std::size_t i = 0; i < standingX[card].size(); ++i)
      alone.push_back({kCards[card].letters[i], standingX[card][i], 100, 10});
    const LitPixels expected = ref.glyphs(alone);
    ASSERT_TRUE(r.looked[holds[card]]);
    const LitPixels& seen = r.seen[holds[card]];
    EXPECT_EQ(testing::Differences(seen, expected), 0u)
        << kCards[card].letters << ": seen " << testing::Describe(seen) << ", drawn alone "
        << testing::Describe(expected);
  }
}

TEST_F(ZoomTitleTest, NothingOfACardRemainsAfterItsZoomOut) {
  const ZoomRun& r = run();
  // The first wait of the second card shows its first letter at size 1 and
  // nothing else: the group name is gone.
  ASSERT_GE(r.seen.size(), 122u);
  ASSERT_TRUE(r.looked[121]);
  testing::ReferenceScreen ref;
  const LitPixels p = ref.glyph({'P', 59, 100, 1});
  EXPECT_FALSE(p.empty());
  EXPECT_EQ(testing::Differences(r.seen[121], p), 0u) << testing::Describe(r.seen[121]);
  // And the scene ends on a black screen.
  EXPECT_TRUE(r.final.empty()) << testing::Describe(r.final);
}

// At every step the letter of the moment is there whole at its size and place,
// and nothing is lit beyond it and the letters standing at size 10 (those
// before it while growing, those after it while shrinking).
TEST_F(ZoomTitleTest, LettersGrowAndShrinkOneAtATimeInPlace) {
  const ZoomRun& r = run();
  const std::vector<Step> steps = Schedule();
  ASSERT_EQ(r.seen.size(), steps.size());
  testing::ReferenceScreen ref;
  int checked = 0;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& st = steps[k];
    if (st.letter < 0) continue;
    ASSERT_TRUE(r.looked[k]) << "no refresh inside the 30 ms wait " << k;
    const int n = static_cast<int>(kCards[st.card].letters.size());
    const LitPixels& current = ref.glyph(CardGlyph(st.card, st.letter, st.size));
    ASSERT_FALSE(current.empty());
    LitPixels allowed = current;
    for (int j = st.zoomIn ? 0 : st.letter + 1; j < (st.zoomIn ? st.letter : n); ++j)
      allowed = testing::Union(allowed, ref.glyph(CardGlyph(st.card, j, 10)));
    const LitPixels& seen = r.seen[k];
    const std::string where = "card " + kCards[st.card].letters + (st.zoomIn ? " in" : " out") + ", letter " +
                              std::to_string(st.letter) + " size " + std::to_string(st.size);
    EXPECT_TRUE(testing::Without(current, seen).empty()) << where << ": letter not all there";
    const LitPixels extra = testing::Without(seen, allowed);
    EXPECT_TRUE(extra.empty()) << where << ": also lit " << testing::Describe(extra);
    for (auto p : seen) {
      if (testing::ColourOf(p) != 15) {
        ADD_FAILURE() << where << ": colour " << testing::ColourOf(p);
        break;
      }
    }
    ++checked;
  }
  EXPECT_EQ(checked, 280);
}

TEST_F(ZoomTitleTest, LeavesColourZeroTheBitmapFontAndThePosition) {
  const ZoomRun& r = run();
  EXPECT_EQ(r.colour, 0);
  EXPECT_EQ(r.cpX, 123);
  EXPECT_EQ(r.cpY, 45);
  testing::ReferenceScreen ref;
  const LitPixels expected = ref.text(DefaultFont, 1, 15, testing::kProbeX, testing::kProbeY, testing::kProbeText);
  EXPECT_EQ(testing::Differences(r.probe, expected), 0u)
      << "text written after the scene: " << testing::Describe(r.probe) << ", 8x8 font size 1: "
      << testing::Describe(expected);
}

}  // namespace
}  // namespace amber
