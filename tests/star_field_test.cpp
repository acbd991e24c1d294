#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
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

// The stars as the trace tells them: where each was put, and for how long
// one stays lit against the time a frame of sixty takes.
struct StarTimes {
  std::set<std::uint32_t> places;  // y * 640 + x of every star put on the screen
  double litMs = 0;                // a star's mean time between being put and put out
  double frameMs = 0;              // the mean time from one frame's first star to the next's
  machine::Nanos firstLit = 0, lastOut = 0;
};

StarTimes StarTimesOf(const machine::Trace& trace, std::size_t from) {
  StarTimes st;
  std::vector<machine::Nanos> lit, out;
  const auto& events = trace.events();
  for (std::size_t i = from; i < events.size(); ++i) {
    const machine::TraceEvent& e = events[i];
    if (e.ev != "graph" || e.text("op") != "PutPixel") continue;
    const int x = static_cast<int>(e.integer("x")), y = static_cast<int>(e.integer("y"));
    if (e.integer("colour") == 15) {
      lit.push_back(e.time);
      if (x >= 0 && y >= 0 && x < testing::kScreenW && y < testing::kScreenH)
        st.places.insert(static_cast<std::uint32_t>(y * testing::kScreenW + x));
    } else {
      out.push_back(e.time);
    }
  }
  if (lit.size() < 120 || out.size() != lit.size()) return st;
  double litSum = 0;
  for (std::size_t i = 0; i < lit.size(); ++i) litSum += machine::ToMillis(out[i] - lit[i]);
  st.litMs = litSum / static_cast<double>(lit.size());
  const std::size_t frames = lit.size() / 60;
  st.frameMs = machine::ToMillis(lit[(frames - 1) * 60] - lit[0]) / static_cast<double>(frames - 1);
  st.firstLit = lit.front();
  st.lastOut = out.back();
  return st;
}

struct FieldRun {
  testing::RefreshSummary seen;
  StarTimes stars;
  machine::Nanos start = 0, end = 0;
  std::size_t delays = 0;
  LitPixels final;
  std::uint16_t colour = 99;
  LitPixels probe;
};

// The field after its title card, watched refresh by refresh from the first
// refresh after the field began.
FieldRun RunField() {
  FieldRun r;
  testing::TestPc pc{FixedClock()};
  pc.startGraphics();
  Randomize();
  StarsTitle();
  const std::size_t delaysBefore = testing::DelaysOf(pc.trace()).size();
  const std::size_t eventsBefore = pc.trace().events().size();
  r.start = pc.machine().now();
  r.seen.from = pc.machine().nextRefreshTime() + 1;
  pc.machine().setFrontEnd(&r.seen);
  StarField();
  r.end = pc.machine().now();
  r.delays = testing::DelaysOf(pc.trace()).size() - delaysBefore;
  r.stars = StarTimesOf(pc.trace(), eventsBefore);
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

// The beam meets a star only if it passes the star's row while the star is
// lit: each refresh shows the stars of the moment, about lit time / frame
// time of the sixty (a real screen showed some 27, a new set each refresh),
// never more than sixty, and all white.
TEST_F(StarFieldTest, EachRefreshShowsTheStarsTheBeamFoundLit) {
  const FieldRun& r = run();
  const StarTimes& st = r.stars;
  ASSERT_GT(st.frameMs, 0.0);
  const double period = 1e3 / 59.94;
  double sum = 0;
  std::size_t counted = 0, most = 0;
  for (const auto& f : r.seen.refreshes) {
    const double startMs = machine::ToMillis(f.time) - period;
    if (startMs < machine::ToMillis(st.firstLit) || machine::ToMillis(f.time) > machine::ToMillis(st.lastOut)) continue;
    sum += static_cast<double>(f.lit);
    most = std::max(most, f.lit);
    ++counted;
  }
  ASSERT_GE(counted, 150u);
  const double mean = sum / static_cast<double>(counted);
  const double expected = 60.0 * st.litMs / st.frameMs;
  std::printf("[ star field ] a star lit %.2f ms of each %.2f ms frame: %.1f expected, %.1f seen a refresh, at most %zu\n",
              st.litMs, st.frameMs, expected, mean, most);
  EXPECT_NEAR(mean, expected, 0.2 * expected);
  EXPECT_LE(most, 60u);
  std::size_t notWhite = 0;
  for (int c = 1; c < 256; ++c)
    if (c != 15) notWhite += r.seen.colourCounts[static_cast<std::size_t>(c)];
  EXPECT_EQ(notWhite, 0u);
  EXPECT_EQ(r.delays, 0u);
}

// Over 300 frames of 60 fresh stars every place ever seen lit is one where a
// star was put, and about as many of them as the beam's chance of meeting a
// star (its lit time over the refresh period) gives.
TEST_F(StarFieldTest, StarsAreSeenOnlyWhereTheyWerePut) {
  const FieldRun& r = run();
  const StarTimes& st = r.stars;
  std::size_t seen = 0, elsewhere = 0;
  for (std::size_t i = 0; i < r.seen.everLit.size(); ++i) {
    if (!r.seen.everLit[i]) continue;
    ++seen;
    elsewhere += st.places.count(static_cast<std::uint32_t>(i)) ? 0 : 1;
  }
  EXPECT_EQ(elsewhere, 0u);
  EXPECT_GE(st.places.size(), 16'800u);
  const double expected = static_cast<double>(st.places.size()) * st.litMs / (1e3 / 59.94);
  EXPECT_NEAR(static_cast<double>(seen), expected, 0.2 * expected);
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
