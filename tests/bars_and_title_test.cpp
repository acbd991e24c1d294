#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graph/graph.h"
#include "scenes/vector/bars_and_title.h"
#include "support/run_once.h"
#include "support/frame_probe.h"
#include "support/test_pc.h"
#include "support/vector_scene_support.h"

namespace amber {
namespace {

using testing::Glyph;
using testing::LitPixels;

const std::string kTitle = "Amber Horizon";

Glyph TitleGlyph(int i, int size) {
  return {kTitle[static_cast<std::size_t>(i)], static_cast<std::int16_t>(37 * (i + 1) - size), 350,
          static_cast<std::uint16_t>(size)};
}
Glyph NumeralGlyph(int i, int size) {
  return {'I', static_cast<std::int16_t>(200 + 80 * i - size), 400, static_cast<std::uint16_t>(size)};
}

// What each wait of the scene is for: the bars standing at a sweep position,
// or a title or numeral character at one of its sizes.
enum class Kind { Down, Up, Title, Numeral };
struct Step {
  Kind kind;
  int y;      // sweep position (Down, Up)
  int index;  // character (Title, Numeral)
  int size;
};

std::vector<Step> Schedule() {
  std::vector<Step> steps;
  for (int pass = 1; pass <= 15; ++pass) {
    for (int y = 0; y <= 275; y += 5) steps.push_back({Kind::Down, y, 0, 0});
    if (pass <= 13)
      for (int s = 1; s <= 6; ++s) steps.push_back({Kind::Title, 0, pass - 1, s});
    if (pass == 14)
      for (int i = 0; i < 3; ++i)
        for (int s = 1; s <= 6; ++s) steps.push_back({Kind::Numeral, 0, i, s});
    for (int y = 275; y >= 0; y -= 5) steps.push_back({Kind::Up, y, 0, 0});
  }
  return steps;
}

// The colour the bars give row r while they stand at this step, or -1.
int BarColourAt(const Step& step, int r) {
  // Green, blue, red, as offsets from the sweep position in the direction of travel.
  const int near[3] = {0, 30, 60}, far[3] = {20, 50, 80}, colour[3] = {2, 1, 4};
  for (int b = 0; b < 3; ++b) {
    const int a = step.kind == Kind::Down ? step.y + near[b] : step.y - far[b];
    const int z = step.kind == Kind::Down ? step.y + far[b] : step.y - near[b];
    if (r >= a && r <= z) return colour[b];
  }
  return -1;
}

// The whole picture while the bars stand at one sweep position: each bar's
// rows (clipped to the screen) filled across the width in its colour, every
// other row black above the title row and free of bar colours below it.
// Returns what is wrong, or "".
std::string CheckBarsPicture(const Step& step, const machine::VideoAdapter& video) {
  for (int r = 0; r < testing::kScreenH; ++r) {
    const int bar = BarColourAt(step, r);
    for (int x = 0; x < testing::kScreenW; ++x) {
      const int c = video.readPixel(x, r);
      const bool ok = bar >= 0 ? c == bar : (r < 350 ? c == 0 : (c == 0 || c == 15));
      if (!ok)
        return std::string(step.kind == Kind::Down ? "down" : "up") + " at " + std::to_string(step.y) + ": (" +
               std::to_string(x) + "," + std::to_string(r) + ") is " + std::to_string(c);
    }
  }
  return "";
}

struct BarsRun {
  std::vector<int> delays;
  std::vector<LitPixels> reveals;  // by delay number, for the reveal waits
  std::vector<bool> looked;
  LitPixels final;
  std::uint16_t colour = 99;
  LitPixels probe;
  int fillColour = -1;
};

const std::vector<Step>& Steps() { return testing::Once<&Schedule>(); }

BarsRun RunBars() {
  BarsRun r;
  testing::TestPc pc;
  r.reveals.resize(Steps().size());
  r.looked.resize(Steps().size(), false);
  testing::WaitWatcher watcher([&r](int delay, int, const machine::VideoAdapter& video) {
    const auto n = static_cast<std::size_t>(delay);
    if (n >= Steps().size()) return;
    r.looked[n] = true;
    if (Steps()[n].kind == Kind::Title || Steps()[n].kind == Kind::Numeral) r.reveals[n] = testing::Lit(video.pixels());
  });
  pc.machine().setFrontEnd(&watcher);
  pc.startGraphics();
  BarsAndTitle();
  pc.machine().setFrontEnd(nullptr);
  r.delays = testing::DelaysOf(pc.trace());
  r.final = testing::Lit(pc.video().pixels());
  r.colour = GetColor();
  // The fill left behind: bar over a white patch and see what it leaves.
  for (std::int16_t y = 10; y < 20; ++y)
    for (std::int16_t x = 10; x < 20; ++x) PutPixel(x, y, 15);
  Bar(10, 10, 19, 19);
  r.fillColour = pc.video().readPixel(15, 15);
  r.probe = testing::ProbeTextStyle();
  return r;
}

using BarsAndTitleTest = testing::RunOnce<&RunBars>;

TEST_F(BarsAndTitleTest, WaitsSevenMsPerBarStepAndThirtyPerCharacterSize) {
  std::vector<int> expected;
  for (const Step& step : Steps()) expected.push_back(step.kind == Kind::Down || step.kind == Kind::Up ? 7 : 30);
  EXPECT_EQ(run().delays, expected);
  std::int64_t total = 0;
  for (int ms : run().delays) total += ms;
  EXPECT_EQ(total, 14640);
}

// Drawing at (almost) no cost, the sweeps' waits line up with the refreshes in
// every phase over the fifteen passes, so every position of both sweeps is
// looked at, the top rows included, where the upward bars run off the screen.
TEST_F(BarsAndTitleTest, BarsStandFiveRowsFurtherEachStepAndClipAtTheTop) {
  machine::MachineConfig config;
  config.costs.speed = 1e6;
  testing::TestPc pc(config);
  std::vector<std::string> faults;
  std::set<std::pair<int, int>> seen;  // (down 1 / up -1, y)
  testing::WaitWatcher watcher([&](int delay, int, const machine::VideoAdapter& video) {
    const auto n = static_cast<std::size_t>(delay);
    if (n >= Steps().size()) return;
    const Step& step = Steps()[n];
    if (step.kind != Kind::Down && step.kind != Kind::Up) return;
    seen.insert({step.kind == Kind::Down ? 1 : -1, step.y});
    const std::string fault = CheckBarsPicture(step, video);
    if (!fault.empty() && faults.size() < 5) faults.push_back(fault);
  });
  pc.machine().setFrontEnd(&watcher);
  pc.startGraphics();
  BarsAndTitle();
  pc.machine().setFrontEnd(nullptr);
  EXPECT_TRUE(faults.empty()) << faults.front();
  for (int dir : {1, -1})
    for (int y = 0; y <= 275; y += 5) EXPECT_TRUE(seen.count({dir, y})) << (dir > 0 ? "down " : "up ") << y << " never seen";
}

// Each character of the title, in order, then the three numerals grow in
// their places: at every size the character of the moment is there whole, and
// nothing else is lit but what was revealed before it (less the title rows
// the downward sweeps have blacked since).
TEST_F(BarsAndTitleTest, RevealsTheTitleInOrderThenTheNumeralOnce) {
  const BarsRun& r = run();
  testing::ReferenceScreen ref;
  LitPixels titleSoFar, numeralSoFar;
  int lastIndex = -1;
  Kind lastKind = Kind::Title;
  int checked = 0;
  for (std::size_t k = 0; k < Steps().size(); ++k) {
    const Step& st = Steps()[k];
    if (st.kind != Kind::Title && st.kind != Kind::Numeral) continue;
    if (st.index != lastIndex || st.kind != lastKind) {
      // The previous character now stands at size 6.
      if (lastIndex >= 0) {
        const Glyph done = lastKind == Kind::Title ? TitleGlyph(lastIndex, 6) : NumeralGlyph(lastIndex, 6);
        (lastKind == Kind::Title ? titleSoFar : numeralSoFar) =
            testing::Union(lastKind == Kind::Title ? titleSoFar : numeralSoFar, ref.glyph(done));
      }
      lastIndex = st.index;
      lastKind = st.kind;
    }
    ASSERT_TRUE(r.looked[k]) << "no refresh inside the 30 ms wait " << k;
    const Glyph g = st.kind == Kind::Title ? TitleGlyph(st.index, st.size) : NumeralGlyph(st.index, st.size);
    const LitPixels& current = ref.glyph(g);
    if (g.letter != ' ') {
      ASSERT_FALSE(current.empty());
    }
    const LitPixels allowed =
        testing::Union(current, testing::Union(testing::WithoutRows(titleSoFar, 350, 365), numeralSoFar));
    const LitPixels& seen = r.reveals[k];
    const std::string where = std::string(st.kind == Kind::Title ? "title " : "numeral ") +
                              std::to_string(st.index) + " '" + g.letter + "' size " + std::to_string(st.size);
    EXPECT_TRUE(testing::Without(current, seen).empty()) << where << ": character not all there";
    const LitPixels extra = testing::Without(seen, allowed);
    EXPECT_TRUE(extra.empty()) << where << ": also lit " << testing::Describe(extra);
    ++checked;
  }
  EXPECT_EQ(checked, 13 * 6 + 18);
}

TEST_F(BarsAndTitleTest, EndsWithTheTitleCutThroughItsTopRowsAndTheNumeralWhole) {
  const BarsRun& r = run();
  testing::ReferenceScreen ref;
  std::vector<Glyph> title, numeral;
  for (int i = 0; i < 13; ++i) title.push_back(TitleGlyph(i, 6));
  for (int i = 0; i < 3; ++i) numeral.push_back(NumeralGlyph(i, 6));
  const LitPixels titleAlone = ref.glyphs(title);
  const LitPixels numeralAlone = ref.glyphs(numeral);
  const LitPixels titleBelowBand = testing::WithoutRows(titleAlone, 0, 365);
  // The sweeps take something away, and leave something standing.
  ASSERT_NE(titleBelowBand.size(), titleAlone.size());
  ASSERT_FALSE(titleBelowBand.empty());

  EXPECT_TRUE(testing::WithoutRows(r.final, 366, 479).empty())
      << "above row 366: " << testing::Describe(testing::WithoutRows(r.final, 366, 479));
  EXPECT_TRUE(testing::Without(numeralAlone, r.final).empty()) << "numeral not whole";
  const LitPixels expected = testing::Union(titleBelowBand, numeralAlone);
  EXPECT_EQ(testing::Differences(r.final, expected), 0u)
      << "seen " << testing::Describe(r.final) << ", expected " << testing::Describe(expected);
}

TEST_F(BarsAndTitleTest, LeavesWhiteTriplexSizeSixAndABlackSolidFill) {
  const BarsRun& r = run();
  EXPECT_EQ(r.colour, 15);
  EXPECT_EQ(r.fillColour, 0);
  testing::ReferenceScreen ref;
  const LitPixels expected = ref.text(TriplexFont, 6, 15, testing::kProbeX, testing::kProbeY, testing::kProbeText);
  EXPECT_EQ(testing::Differences(r.probe, expected), 0u)
      << "text written after the scene: " << testing::Describe(r.probe) << ", triplex size 6: "
      << testing::Describe(expected);
}

// The sweep as the beam shows it. Replayed from the trace, the column x = 320
// of video memory runs through one state after each Bar call: 21 rows of a
// bar's colour, 9 black rows between bars. A refresh draws its rows one after
// another, so its column must read, top to bottom, as states of memory in
// the order they came, broken at most once for each Bar call that ran while
// the beam was on the visible lines (where the beam met a bar half drawn, or
// went on down into the bars as they changed behind it).
TEST(BarsAndTitle, EachRefreshShowsTheColumnAsTheBeamFoundIt) {
  constexpr int kColumnX = 320;
  constexpr int kRows = 350;  // above the title row
  struct Refresh {
    machine::Nanos time;
    std::vector<std::uint8_t> column;
  };
  std::vector<Refresh> refreshes;
  testing::FrameProbe probe([&](const machine::Frame& f) {
    Refresh r{f.time, std::vector<std::uint8_t>(kRows)};
    for (int y = 0; y < kRows; ++y) r.column[static_cast<std::size_t>(y)] = f.at(kColumnX, y);
    refreshes.push_back(std::move(r));
  });
  testing::TestPc pc;
  pc.startGraphics();
  const std::size_t from = pc.trace().events().size();
  pc.machine().setFrontEnd(&probe);
  BarsAndTitle();
  pc.machine().setFrontEnd(nullptr);

  // The column's states, and when each Bar call ran.
  struct Call {
    machine::Nanos start, end;
  };
  std::vector<std::vector<std::uint8_t>> states{std::vector<std::uint8_t>(kRows, 0)};
  std::vector<Call> calls;
  const auto& events = pc.trace().events();
  std::uint8_t fill = 0;
  for (std::size_t i = from; i < events.size(); ++i) {
    const machine::TraceEvent& e = events[i];
    if (e.ev != "graph") continue;
    if (e.text("op") == "SetFillStyle") fill = static_cast<std::uint8_t>(e.integer("colour") & 15);
    if (e.text("op") != "Bar") continue;
    const machine::Nanos end = i + 1 < events.size() ? events[i + 1].time : pc.machine().now();
    calls.push_back({e.time, end});
    std::vector<std::uint8_t> next = states.back();
    const std::int64_t x0 = std::min(e.integer("x1"), e.integer("x2")), x1 = std::max(e.integer("x1"), e.integer("x2"));
    const std::int64_t y0 = std::min(e.integer("y1"), e.integer("y2")), y1 = std::max(e.integer("y1"), e.integer("y2"));
    if (x0 <= kColumnX && x1 >= kColumnX)
      for (std::int64_t y = std::max<std::int64_t>(y0, 0); y <= std::min<std::int64_t>(y1, kRows - 1); ++y)
        next[static_cast<std::size_t>(y)] = fill;
    states.push_back(std::move(next));
  }
  ASSERT_GT(calls.size(), 3000u);

  const machine::Nanos period = std::llround(1e9 / 59.94);
  const machine::Nanos blanking = std::llround(45.0 * static_cast<double>(period) / 525.0);
  std::size_t checked = 0, broken = 0, irregular = 0, bars = 0;
  int shortest = kRows, tallest = 0, narrowestGap = kRows, widestGap = 0;
  std::string fault;
  for (const Refresh& r : refreshes) {
    const machine::Nanos visible = r.time - period + blanking;
    // The states the refresh can show: from the last one complete when the
    // period began to the one after the last call begun by its end.
    std::size_t first = 0, last = 0, met = 0;
    for (std::size_t n = 0; n < calls.size(); ++n) {
      if (calls[n].end <= r.time - period) first = n + 1;
      if (calls[n].start < r.time) last = n + 1;
      if (calls[n].start < r.time && calls[n].end > visible) ++met;
    }
    if (met == 0 && first == last) {
      // Nothing changed while it was drawn: it shows one state exactly.
      if (r.column != states[first] && fault.empty()) fault = "a still refresh at " + std::to_string(r.time);
      ++checked;
      continue;
    }
    // The fewest breaks that read the column as states in order.
    const std::size_t n = last - first + 1;
    constexpr int kNever = 1 << 20;
    std::vector<int> best(n, 0);  // by the state the rows so far end in
    for (int y = 0; y < kRows; ++y) {
      int earlier = kNever;  // the best over the states before k
      for (std::size_t k = 0; k < n; ++k) {
        const int stay = best[k];
        const int here = std::min(stay, earlier == kNever ? kNever : earlier + 1);
        earlier = std::min(earlier, stay);
        best[k] = states[first + k][static_cast<std::size_t>(y)] == r.column[static_cast<std::size_t>(y)] ? here : kNever;
      }
    }
    const int breaks = *std::min_element(best.begin(), best.end());
    ++checked;
    broken += breaks > 0 ? 1 : 0;
    if ((breaks == kNever || breaks > static_cast<int>(met)) && fault.empty())
      fault = "the refresh at " + std::to_string(machine::ToMillis(r.time)) + " ms needs " +
              (breaks == kNever ? std::string("states out of order") : std::to_string(breaks) + " breaks") +
              " for " + std::to_string(met) + " Bar calls";
  }
  // The bars as a viewer measures them: runs of one colour and the black between.
  for (const Refresh& r : refreshes) {
    bool odd = false;
    int y = 0;
    int lastBarEnd = -1;
    while (y < kRows) {
      const std::uint8_t c = r.column[static_cast<std::size_t>(y)];
      int end = y;
      while (end < kRows && r.column[static_cast<std::size_t>(end)] == c) ++end;
      if (c != 0 && y > 0 && end < kRows) {
        ++bars;
        shortest = std::min(shortest, end - y);
        tallest = std::max(tallest, end - y);
        odd = odd || end - y != 21;
        if (lastBarEnd >= 0) {
          narrowestGap = std::min(narrowestGap, y - lastBarEnd);
          widestGap = std::max(widestGap, y - lastBarEnd);
          odd = odd || (y - lastBarEnd != 9 && y - lastBarEnd < 30);
        }
        lastBarEnd = end;
      } else if (c != 0) {
        lastBarEnd = end;
      }
      y = end;
    }
    irregular += odd ? 1 : 0;
  }
  std::printf("[ bars ] %zu refreshes: %zu read across a break, %zu not all 21-row bars 9 rows apart; "
              "bars %d..%d rows, gaps %d..%d rows\n",
              checked, broken, irregular, shortest, tallest, narrowestGap, widestGap);
  EXPECT_EQ(fault, "");
  EXPECT_GT(bars, 1000u);
}

}  // namespace
}  // namespace amber
