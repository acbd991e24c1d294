#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/machine/clock.h"
#include "platform/machine/frame.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"
#include "scenes/vector/spinning_sign.h"
#include "support/frame_probe.h"
#include "support/shots.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using testing::TestPc;

constexpr int W = 640;
constexpr int H = 480;
constexpr std::uint8_t Green = 2;
constexpr std::uint8_t Red = 4;
constexpr std::uint8_t White = 15;

machine::MachineConfig FixedClock() {
  machine::MachineConfig config;
  config.timeOfDaySeconds = 10 * 3600.0;
  return config;
}

// Points as pairs, which the test framework compares and prints.
using XY = std::pair<int, int>;
XY P(PointType p) { return {p.x, p.y}; }

// The lit offsets of a string in the 8x8 font at size 1, measured on a
// cleared screen of the PC under test (so only after the scene's picture has
// been looked at).
struct TextMask {
  std::vector<std::pair<int, int>> lit;
  int width = 0;
  int height = 0;
};

TextMask MaskOf(std::string_view text) {
  ClearDevice();
  SetTextStyle(DefaultFont, HorizDir, 1);
  SetColor(White);
  OutTextXY(0, 0, text);
  TextMask mask;
  mask.width = TextWidth(text);
  mask.height = TextHeight(text);
  const machine::VideoAdapter& v = runtime::CurrentRuntime().machine().video();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < W; ++x)
      if (v.readPixel(x, y) != 0) mask.lit.emplace_back(x, y);
  return mask;
}

// Pixels of one colour as a set.
struct PixelSet {
  std::vector<bool> on = std::vector<bool>(W * H, false);
  bool at(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H && on[y * W + x]; }
  void set(int x, int y) {
    if (x >= 0 && y >= 0 && x < W && y < H) on[y * W + x] = true;
  }
};

// Where a string was written: the anchor around `guess` at which the most of
// its lit pixels are in the set.
struct Found {
  PointType at{};
  std::size_t hits = 0;
};

Found Locate(const PixelSet& set, const TextMask& mask, PointType guess, int radius) {
  Found best;
  for (int ay = guess.y - radius; ay <= guess.y + radius; ++ay)
    for (int ax = guess.x - radius; ax <= guess.x + radius; ++ax) {
      std::size_t hits = 0;
      for (auto [dx, dy] : mask.lit) hits += set.at(ax + dx, ay + dy) ? 1 : 0;
      if (hits > best.hits) best = {{static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay)}, hits};
    }
  return best;
}

class SpinningSignTest : public ::testing::Test {
 protected:
  SpinningSignTest() : pc_(FixedClock()) {}

  void SetUp() override {
    pc_.startGraphics();
    // The drawing state the spectrum scene leaves.
    SetColor(0);
    SetFillStyle(SolidFill, 0);
    SetTextStyle(DefaultFont, HorizDir, 1);
  }

  std::uint8_t Pixel(int x, int y) { return pc_.video().readPixel(x, y); }

  // Draws one frame slowly enough that every call shows in a refresh of its
  // own, handing each refresh to `look`.
  void WatchWhileDrawing(SignState& sign, const std::function<void(const machine::Frame&)>& look) {
    ClearDevice();
    Delay(40);  // two refreshes of black, so nothing earlier is seen
    testing::FrameProbe probe(look);
    const double speed = pc_.machine().costs().speed;
    // Slow enough that even the cheapest call lasts two refreshes.
    const double period = 1e9 / 59.94;
    pc_.machine().costs().speed = static_cast<double>(pc_.machine().costs().graphCall) / (2.0 * period);
    pc_.machine().setFrontEnd(&probe);
    DrawSignFrame(sign);
    Delay(40);
    pc_.machine().setFrontEnd(nullptr);
    pc_.machine().costs().speed = speed;
  }

  // Every pixel that appeared green in any refresh while a frame was drawn:
  // the captions, including those the red face covers before the frame is done.
  PixelSet GreenSeenWhileDrawing(SignState& sign) {
    PixelSet seen;
    WatchWhileDrawing(sign, [&](const machine::Frame& f) {
      for (int i = 0; i < W * H; ++i)
        if (f.pixels[static_cast<std::size_t>(i)] == Green) seen.on[static_cast<std::size_t>(i)] = true;
    });
    return seen;
  }

  TestPc pc_;
};

TEST_F(SpinningSignTest, FirstFrameCornersAndRedBackFace) {
  SignState sign = SignStartState();
  DrawSignFrame(sign);

  EXPECT_EQ(P(sign.f1), XY(418, 239));
  EXPECT_EQ(P(sign.f2), XY(319, 140));
  EXPECT_EQ(P(sign.f3), XY(220, 239));
  EXPECT_EQ(P(sign.f4), XY(319, 338));
  EXPECT_EQ(P(sign.b1), XY(458, 279));
  EXPECT_EQ(P(sign.b2), XY(359, 180));
  EXPECT_EQ(P(sign.b3), XY(260, 279));
  EXPECT_EQ(P(sign.b4), XY(359, 378));

  // Front and back corners white.
  const PointType corners[] = {{418, 239}, {319, 140}, {220, 239}, {319, 338},
                               {458, 279}, {359, 378}, {260, 279}, {359, 180}};
  for (PointType c : corners) EXPECT_EQ(Pixel(c.x, c.y), White) << P(c).first << "," << P(c).second;

  // The back face is the diamond of radius 99 around (359, 279): red inside
  // (front edges and captions included), its outline white.
  std::size_t redInside = 0, insideTotal = 0, whiteOnOutline = 0, outlineTotal = 0;
  for (int y = 279 - 99; y <= 279 + 99; ++y)
    for (int x = 359 - 99; x <= 359 + 99; ++x) {
      const int d = std::abs(x - 359) + std::abs(y - 279);
      if (d <= 97) {
        ++insideTotal;
        redInside += Pixel(x, y) == Red ? 1 : 0;
      } else if (d == 99) {
        ++outlineTotal;
        whiteOnOutline += Pixel(x, y) == White ? 1 : 0;
      }
    }
  EXPECT_EQ(redInside, insideTotal);
  EXPECT_EQ(whiteOnOutline, outlineTotal);
  EXPECT_EQ(Pixel(359, 279), Red);
  // Nothing red outside the face.
  std::size_t redOutside = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (std::abs(x - 359) + std::abs(y - 279) > 99 && Pixel(x, y) == Red) ++redOutside;
  EXPECT_EQ(redOutside, 0u);

  // Front edges outside the face: corner 2 to corner 3 runs from (319,140)
  // down-left to (220,239).
  for (int i = 0; i <= 99; i += 11) EXPECT_EQ(Pixel(319 - i, 140 + i), White) << i;

  // The frame ends on the first corner, in white, with the fill in red.
  EXPECT_EQ(GetX(), 418);
  EXPECT_EQ(GetY(), 239);
  EXPECT_EQ(GetColor(), White);
  EXPECT_DOUBLE_EQ(sign.phase, 0.05);
}

TEST_F(SpinningSignTest, SecondFrameCaptionsUseTheCornersOfTheFirst) {
  SignState sign = SignStartState();
  DrawSignFrame(sign);  // no drift step in between
  const PixelSet green = GreenSeenWhileDrawing(sign);
  EXPECT_EQ(P(sign.f1), XY(418, 234));

  const TextMask longCaption = MaskOf("Real 3D Vectors");
  const TextMask shortCaption = MaskOf("Rulez!");
  const TextMask groupName = MaskOf("Kalvex");
  struct Expected {
    const TextMask* mask;
    PointType at;
  } const expected[] = {{&longCaption, {368, 187}}, {&shortCaption, {269, 288}}, {&groupName, {319, 256}}};

  PixelSet drawn;
  for (const Expected& e : expected) {
    const Found f = Locate(green, *e.mask, e.at, 12);
    EXPECT_EQ(P(f.at), P(e.at));
    EXPECT_EQ(f.hits, e.mask->lit.size()) << "caption at " << e.at.x << "," << e.at.y << " not whole";
    for (auto [dx, dy] : e.mask->lit) drawn.set(e.at.x + dx, e.at.y + dy);
  }
  // Nothing else was ever green.
  EXPECT_EQ(green.on, drawn.on);
}

// Where each caption was written in the frame drawn last, from the trace.
struct Anchors {
  XY longCaption, shortCaption, groupName;
};

Anchors CaptionAnchors(const machine::Trace& trace) {
  Anchors a{};
  for (const machine::TraceEvent& e : trace.events()) {
    if (e.ev != "graph" || e.text("op") != "OutText") continue;
    const XY at(static_cast<int>(e.integer("x")), static_cast<int>(e.integer("y")));
    if (e.text("text") == "Real 3D Vectors") a.longCaption = at;
    if (e.text("text") == "Rulez!") a.shortCaption = at;
    if (e.text("text") == "Kalvex") a.groupName = at;
  }
  return a;
}

TEST_F(SpinningSignTest, CaptionAnchorsAreSymmetricAboutTheCentre) {
  // Each frame is drawn twice so that its captions are placed from its own
  // corners; some with the box drifted away from the middle.
  struct Case {
    double phase;
    double centreX;
  };
  const Case cases[] = {{0.0, 319.5}, {0.8, 319.5}, {2.0, 319.5}, {3.9, 319.5}, {5.0, 100.5},
                        {7.7, 540.0}, {12.3, 64.5}, {18.05, 319.5}, {24.95, 452.5}};
  SetColor(15);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.phase);
    SignState sign = SignStartState();
    sign.centreX = k.centreX;
    sign.phase = k.phase;
    DrawSignFrame(sign);
    sign.phase = k.phase;
    DrawSignFrame(sign);
    const Anchors a = CaptionAnchors(pc_.trace());
    const XY c(static_cast<int>(k.centreX), 239);
    const auto [lx, ly] = a.longCaption;
    const auto [sx, sy] = a.shortCaption;
    // Opposite each other through the centre ...
    EXPECT_LE(std::abs(lx + sx - 2 * c.first), 2) << lx << "," << ly << " " << sx << "," << sy;
    EXPECT_LE(std::abs(ly + sy - 2 * c.second), 2) << lx << "," << ly << " " << sx << "," << sy;
    // ... on the diagonal from lower left to upper right, as far out as the
    // middle of a front edge.
    EXPECT_LE(std::abs((lx - c.first) + (ly - c.second)), 2) << lx << "," << ly;
    const double d = 50.0 * (std::sin(1.571 + k.phase) - std::cos(1.571 + k.phase));
    EXPECT_LE(std::abs(lx - c.first - d), 2.0) << lx;
    // The group name 20 rows below the centre.
    EXPECT_LE(std::abs(a.groupName.first - c.first), 1) << a.groupName.first;
    EXPECT_LE(std::abs(a.groupName.second - (c.second + 20)), 1) << a.groupName.second;
  }
}

TEST_F(SpinningSignTest, DriftReversesAtBothEdges) {
  SetColor(15);
  SignState sign = SignStartState();
  ASSERT_TRUE(sign.movingRight);
  int frame = 0, rightTurn = -1, leftTurn = -1;
  while (sign.phase < 25.0 && leftTurn < 0) {
    DrawSignFrame(sign);
    const double before = sign.centreX;
    DriftSign(sign);
    const double moved = sign.centreX - before;
    ++frame;
    if (rightTurn < 0) {
      if (sign.b4.x >= 639) {
        // The reversal takes effect at once.
        rightTurn = frame;
        EXPECT_DOUBLE_EQ(moved, -3.0) << "frame " << frame;
      } else {
        EXPECT_DOUBLE_EQ(moved, 3.0) << "frame " << frame;
      }
    } else if (sign.b4.x <= 0) {
      // Three left, then three right: the centre stays where it was.
      leftTurn = frame;
      EXPECT_DOUBLE_EQ(moved, 0.0) << "frame " << frame;
      EXPECT_TRUE(sign.movingRight);
    } else {
      EXPECT_DOUBLE_EQ(moved, -3.0) << "frame " << frame;
    }
  }
  ASSERT_GT(rightTurn, 0) << "never reached the right edge";
  ASSERT_GT(leftTurn, 0) << "never reached the left edge";
  // The next frame heads right again.
  DrawSignFrame(sign);
  const double before = sign.centreX;
  DriftSign(sign);
  EXPECT_DOUBLE_EQ(sign.centreX - before, 3.0);
  std::printf("[ sign ] right edge at frame %d, left edge at frame %d\n", rightTurn, leftTurn);
}

// A 45-degree line of the picture between two points, its ends left out
// (where it meets the lines before and after it).
struct Diagonal {
  const char* name;
  XY from, to;
  bool whiteIn(const machine::Frame& f) const {
    const int n = std::abs(to.first - from.first);
    const int dx = to.first > from.first ? 1 : -1, dy = to.second > from.second ? 1 : -1;
    for (int t = 1; t < n; ++t)
      if (f.at(from.first + dx * t, from.second + dy * t) != White) return false;
    return true;
  }
};

// The opening frame as it builds up on the screen, one call after another:
// the captions in green, the front square with the depth edges of corners 3
// and 4 on the way, the back square, the red face last. The depth edge of
// corner 1, drawn first, is in the colour found on entry (black), so it shows
// only once the back square's last side is drawn over it. (In this frame the
// depth edge of corner 2 lies on the first front edge and one back side on
// the depth edges of corners 3 and 4, so they cannot be told apart.)
TEST_F(SpinningSignTest, OpeningFrameBuildsUpInItsDrawingOrder) {
  const Diagonal lines[] = {
      {"front edge 1-2", {418, 239}, {319, 140}}, {"depth edge 3", {260, 279}, {220, 239}},
      {"front edge 2-3", {319, 140}, {220, 239}}, {"depth edge 4", {359, 378}, {319, 338}},
      {"front edge 3-4", {220, 239}, {319, 338}}, {"front edge 4-1", {319, 338}, {418, 239}},
      {"back side 1-4", {458, 279}, {359, 378}},  {"back side 3-2", {260, 279}, {359, 180}},
      {"depth edge 1", {458, 279}, {418, 239}},
  };
  constexpr std::size_t kNever = SIZE_MAX;
  std::size_t refresh = 0, green = kNever, red = kNever;
  std::vector<std::size_t> whole(std::size(lines), kNever);
  SignState sign = SignStartState();
  WatchWhileDrawing(sign, [&](const machine::Frame& f) {
    for (std::size_t k = 0; k < std::size(lines); ++k)
      if (whole[k] == kNever && lines[k].whiteIn(f)) whole[k] = refresh;
    if (green == kNever && std::find(f.pixels.begin(), f.pixels.end(), Green) != f.pixels.end()) green = refresh;
    if (red == kNever && f.at(359, 279) == Red) red = refresh;
    ++refresh;
  });
  ASSERT_NE(green, kNever) << "no caption seen";
  ASSERT_NE(red, kNever) << "no face seen";
  std::size_t before = green;
  const char* previous = "the captions";
  for (std::size_t k = 0; k < std::size(lines); ++k) {
    ASSERT_NE(whole[k], kNever) << lines[k].name << " never seen whole";
    EXPECT_GT(whole[k], before) << lines[k].name << " not after " << previous;
    before = whole[k];
    previous = lines[k].name;
  }
  EXPECT_GT(red, before) << "the face not after " << previous;
}

// The whole scene as the viewer sees it.
TEST_F(SpinningSignTest, WholeSceneSpinsDriftsAndHolds) {
  struct Seen {
    machine::Nanos time;
    std::size_t red;
    std::size_t white;
    bool leftColumn;
    bool rightColumn;
  };
  std::vector<Seen> seen;
  int shotsTaken = 0;
  testing::FrameProbe probe([&](const machine::Frame& f) {
    Seen s{f.time, 0, 0, false, false};
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::uint8_t c = f.at(x, y);
        s.red += c == Red;
        s.white += c == White;
        if (c != 0 && x == 0) s.leftColumn = true;
        if (c != 0 && x == W - 1) s.rightColumn = true;
      }
    seen.push_back(s);
    const char* shots[] = {"spinning_sign_1", "spinning_sign_2", "spinning_sign_3", "spinning_sign_4"};
    if (shotsTaken < 4 && f.time > (shotsTaken + 1) * machine::kNanosPerSecond) testing::SaveShot(f, shots[shotsTaken++]);
  });
  const machine::Nanos start = pc_.machine().now();
  pc_.machine().setFrontEnd(&probe);
  SpinningSign();
  pc_.machine().setFrontEnd(nullptr);
  const machine::Nanos end = pc_.machine().now();

  // One wait: the 500 ms hold at the end.
  const std::vector<machine::TraceEvent> delays = pc_.trace().eventsOf("delay");
  ASSERT_EQ(delays.size(), 1u);
  EXPECT_EQ(delays[0].integer("ms"), 500);
  const machine::Nanos spinEnd = delays[0].time;
  EXPECT_EQ(end - spinEnd, 500 * machine::kNanosPerMilli);
  std::printf("[ sign ] spin %.2f s of virtual time, %zu refreshes in all\n",
              machine::ToMillis(spinEnd - start) / 1000.0, seen.size());

  // The box is cleared and drawn again with no wait for the retrace, so the
  // beam finds it now whole, now torn, now not at all: it flickers, drifting
  // in and out of step with the refresh. Whole is its red face (about 19,000
  // pixels inside the outline, less at the edges where much of it can be off
  // the screen) and its white lines.
  ASSERT_FALSE(seen.empty());
  int firstRight = -1, firstLeftAfterRight = -1;
  std::size_t spin = 0, whole = 0, none = 0, clear = 0;
  const machine::Nanos period = std::llround(1e9 / 59.94);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const bool atEdge = seen[i].leftColumn || seen[i].rightColumn;
    const bool isWhole = seen[i].red >= (atEdge ? 500u : 18000u) && seen[i].white >= 300u;
    if (seen[i].time - period >= spinEnd) {
      // The hold: the last frame stands, whole in every refresh.
      EXPECT_TRUE(isWhole) << "refresh at " << machine::ToMillis(seen[i].time) << " ms";
      continue;
    }
    ++spin;
    whole += isWhole ? 1 : 0;
    none += seen[i].red + seen[i].white == 0 ? 1 : 0;
    clear += atEdge ? 0 : 1;
    if (seen[i].rightColumn && firstRight < 0) firstRight = static_cast<int>(i);
    if (firstRight >= 0 && seen[i].leftColumn && firstLeftAfterRight < 0) firstLeftAfterRight = static_cast<int>(i);
  }
  std::printf("[ sign ] of %zu refreshes of the spin %zu show the box whole, %zu torn, %zu none of it\n", spin, whole,
              spin - whole - none, none);
  EXPECT_GT(whole, spin / 5);
  EXPECT_GT(spin - none, spin / 2);
  EXPECT_GT(none, 0u);
  EXPECT_GT(spin - whole - none, 0u);
  EXPECT_GT(clear, spin / 2);
  // It drifts right first, reaches the right edge, then the left.
  EXPECT_GE(firstRight, 0);
  EXPECT_GE(firstLeftAfterRight, 0);
  for (int i = 0; i < firstRight; ++i) EXPECT_FALSE(seen[static_cast<std::size_t>(i)].leftColumn);

  // 500 frames: the last one was drawn at phase 24.95, and the current
  // position is its first corner, whose row does not depend on the drift.
  EXPECT_EQ(GetY(), 239 + static_cast<int>(std::cos(1.571 + 24.95) * 100.0));
  EXPECT_NE(GetY(), 239 + static_cast<int>(std::cos(1.571 + 25.0) * 100.0));
  // The last frame stays on the screen; the state left for the next scene.
  EXPECT_GT(pc_.countPixels(Red), 8000u);
  EXPECT_EQ(GetColor(), White);
  EXPECT_EQ(TextWidth("M"), 8);
  EXPECT_EQ(TextHeight("M"), 8);
}

// Each line of a refresh shows the box as memory held it when the beam drew
// that line: the rows the running clear has not reached yet still hold the
// frame before, those it has passed the frame being drawn, so a line never
// shows pixels of two frames at once. Drawing only adds lit pixels to a
// cleared screen, so every pixel lit in a line must be lit in the picture its
// frame finally left.
TEST_F(SpinningSignTest, EachLineOfARefreshShowsOneFrameOfTheBox) {
  using Picture = std::vector<std::uint8_t>;
  struct Refresh {
    machine::Nanos time;
    Picture pixels;
  };
  std::vector<machine::Nanos> starts;      // when the drawing of each frame began
  std::map<std::size_t, Picture> left;    // what recent frames left on the screen
  std::deque<Refresh> pending;            // refreshes whose frames are not all finished yet
  const machine::Nanos period = std::llround(1e9 / 59.94);
  std::size_t refreshes = 0, torn = 0, mixedLines = 0, mixedRefreshes = 0;
  std::string firstMixed;
  const auto check = [&](const Refresh& r) {
    // The frames under way during the refresh's period, and the one before.
    std::size_t first = 0, last = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      if (starts[k] <= r.time - period) first = k;
      if (starts[k] <= r.time) last = k;
    }
    if (first > 0) --first;
    bool mixed = false;
    std::set<std::size_t> framesSeen;
    for (int y = 0; y < H; ++y) {
      const std::uint8_t* line = r.pixels.data() + static_cast<std::size_t>(y * W);
      bool lit = false;
      for (int x = 0; x < W && !lit; ++x) lit = line[x] != 0;
      if (!lit) continue;
      bool fits = false;
      for (std::size_t k = first; k <= last && !fits; ++k) {
        const auto it = left.find(k);
        if (it == left.end()) continue;
        const std::uint8_t* frame = it->second.data() + static_cast<std::size_t>(y * W);
        fits = true;
        for (int x = 0; x < W && fits; ++x) fits = line[x] == 0 || frame[x] != 0;
        if (fits) framesSeen.insert(k);
      }
      if (!fits) {
        ++mixedLines;
        mixed = true;
        if (firstMixed.empty())
          firstMixed = "line " + std::to_string(y) + " of the refresh at " + std::to_string(machine::ToMillis(r.time)) + " ms";
      }
    }
    ++refreshes;
    mixedRefreshes += mixed ? 1 : 0;
    torn += framesSeen.size() > 1 ? 1 : 0;
  };
  testing::FrameProbe probe([&](const machine::Frame& f) { pending.push_back({f.time, f.pixels}); });
  pc_.machine().setFrontEnd(&probe);
  SignState sign = SignStartState();
  while (sign.phase < 25.0) {
    starts.push_back(pc_.machine().now());
    DrawSignFrame(sign);
    left[starts.size() - 1] = pc_.video().pixels();
    // A refresh handed over by now shows only frames finished by now.
    while (!pending.empty() && pending.front().time <= pc_.machine().now()) {
      check(pending.front());
      pending.pop_front();
    }
    if (starts.size() > 4) left.erase(starts.size() - 5);
    DriftSign(sign);
  }
  pc_.machine().setFrontEnd(nullptr);
  std::printf("[ sign ] %zu refreshes, %zu with lines of two frames (%zu lines), %zu torn between two frames\n",
              refreshes, mixedRefreshes, mixedLines, torn);
  EXPECT_GT(refreshes, 400u);
  EXPECT_EQ(mixedLines, 0u) << "first: " << firstMixed;
  // The tear of a refresh that meets a frame half cleared is part of the look.
  EXPECT_GT(torn, 0u);
}

}  // namespace
}  // namespace amber
