#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/machine/clock.h"
#include "platform/machine/frame.h"
#include "platform/machine/palette.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"
#include "scenes/vector/modem_advert.h"
#include "support/frame_probe.h"
#include "support/shots.h"
#include "support/run_once.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using machine::Frame;
using machine::Nanos;
using testing::TestPc;

constexpr int W = 640;
constexpr int H = 480;
constexpr std::uint8_t Black = 0;
constexpr std::uint8_t Red = 4;
constexpr std::uint8_t DarkGrey = 8;
constexpr std::uint8_t LightGreen = 10;
constexpr std::uint8_t White = 15;

machine::MachineConfig FixedClock() {
  machine::MachineConfig config;
  config.timeOfDaySeconds = 21 * 3600.0 + 17.25;
  return config;
}

// Sets up the drawing state the earlier scenes of the run leave.
void InheritedState() {
  SetColor(0);
  SetFillStyle(SolidFill, 0);
  SetTextStyle(DefaultFont, HorizDir, 1);
}

// The lit offsets of a string in the 8x8 font at a size, measured on a
// cleared screen of the current PC.
struct TextMask {
  std::set<std::pair<int, int>> lit;
  int width = 0;
  int height = 0;
};

TextMask MaskOf(std::string_view text, std::uint16_t size) {
  ClearDevice();
  SetTextStyle(DefaultFont, HorizDir, size);
  SetColor(White);
  OutTextXY(0, 0, text);
  TextMask mask;
  mask.width = TextWidth(text);
  mask.height = TextHeight(text);
  const machine::VideoAdapter& v = runtime::CurrentRuntime().machine().video();
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (v.readPixel(x, y) != 0) mask.lit.emplace(x, y);
  return mask;
}

using Picture = std::vector<std::uint8_t>;  // 640x480 colour indices

std::uint8_t At(const Picture& p, int x, int y) { return p[static_cast<std::size_t>(y * W + x)]; }

// Checks that a string stands at (x, y) in `colour` on `ground`: every pixel
// of its cell box is the text colour where the font lights it and the ground
// elsewhere, but for the pixels `skip` names (other drawing crossing the box).
template <typename Skip>
void ExpectTextAt(const Picture& p, const TextMask& mask, int x, int y, std::uint8_t colour,
                  std::uint8_t ground, Skip skip, const std::string& what) {
  int wrong = 0;
  for (int dy = 0; dy < mask.height; ++dy)
    for (int dx = 0; dx < mask.width; ++dx) {
      if (skip(x + dx, y + dy)) continue;
      const std::uint8_t want = mask.lit.count({dx, dy}) ? colour : ground;
      if (At(p, x + dx, y + dy) != want && wrong++ < 5)
        ADD_FAILURE() << what << ": pixel (" << x + dx << "," << y + dy << ") is "
                      << int(At(p, x + dx, y + dy)) << ", want " << int(want);
    }
  EXPECT_EQ(wrong, 0) << what;
}

Picture VideoMemory(TestPc& pc) { return pc.video().pixels(); }

std::size_t CountAll(const Picture& p, std::uint8_t colour) {
  return static_cast<std::size_t>(std::count(p.begin(), p.end(), colour));
}
// The wipe as the beam meets it, row after row down each refresh and refresh
// after refresh: a row shows the diagonals drawn by the moment the beam drew
// it, so exactly its pixels with x - y up to some front are wiped, and that
// front never falls back from one row, or one refresh, to the next.
class WipeWatch {
 public:
  // Looks at one refresh, told by `wiped(x, y)` which pixels show wiped, of
  // those that `telling(x, y)` (a pixel black before the wipe tells nothing);
  // returns what is wrong with it, or nothing.
  template <typename Wiped, typename Telling>
  std::string look(std::uint64_t refresh, Wiped wiped, Telling telling) {
    for (int y = 0; y < H; ++y) {
      int front = front_;
      for (int x = 0; x < W; ++x)
        if (telling(x, y) && wiped(x, y)) front = std::max(front, x - y);
      for (int x = 0; x < W; ++x) {
        if (!telling(x, y) || wiped(x, y) == (x - y <= front)) continue;
        const std::string where = "refresh " + std::to_string(refresh) + ": (" + std::to_string(x) + "," +
                                  std::to_string(y) + ") ";
        if (x - y <= front_) return where + "not wiped, though the front " + std::to_string(front_) + " had passed it";
        return where + "off the diagonal front " + std::to_string(front);
      }
      front_ = front;
    }
    return {};
  }
  // The front as far as the beam has seen it.
  int front() const { return front_; }

 private:
  static constexpr int kNothing = -100000;
  int front_ = -H;  // nothing wiped: x - y > -480 everywhere
};

class ModemAdvertTest : public ::testing::Test {
 protected:
  ModemAdvertTest() : pc_(FixedClock()) {}
  void SetUp() override {
    pc_.startGraphics();
    InheritedState();
  }
  TestPc pc_;
};

// --- The drawing, phase by phase -------------------------------------------------

// The display window as it stands once the dots are drawn, frame included:
// W white, G light green, + dark grey, . black. Where a green and a grey dot
// fall on one place (rows 375 and 378) the green one shows.
constexpr int kWindowLeft = 308, kWindowTop = 363;
constexpr const char* kDisplayWindow[] = {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",  // 363
    "W..............................W",  // 364
    "W..............................W",  // 365
    "W.GG..++.++.GG.++.++..++.GG.++.W",  // 366
    "W..............................W",  // 367
    "W........GG...........GG.......W",  // 368
    "W.GG..++.++.GG.++.++..++.GG.++.W",  // 369
    "W..............................W",  // 370
    "W.....GG...........GG..........W",  // 371
    "W.GG..++.++.GG.++.++..++.GG.++.W",  // 372
    "W..............................W",  // 373
    "W..............................W",  // 374
    "W.GG..GG.++.GG.++.+GG.++.GG.++.W",  // 375
    "W..............................W",  // 376
    "W..............................W",  // 377
    "W.GG..GG.GG.GG.++.+GG.GG.GG.++.W",  // 378
    "W..............................W",  // 379
    "W..............................W",  // 380
    "W.GG..++.++.GG.++.++..++.GG.++.W",  // 381
    "W..............................W",  // 382
    "W..............................W",  // 383
    "W.GG..++.++.GG.++.++..++.GG.++.W",  // 384
    "W..............................W",  // 385
    "W..............................W",  // 386
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",  // 387
};

std::uint8_t ColourOfMark(char mark) {
  switch (mark) {
    case 'W': return White;
    case 'G': return LightGreen;
    case '+': return DarkGrey;
    default: return Black;
  }
}

TEST_F(ModemAdvertTest, DisplayWindowShowsTheDotPattern) {
  DrawModemBody();
  DrawModemLettering();
  DrawDisplayDots();
  const Picture p = VideoMemory(pc_);
  int wrong = 0;
  std::size_t green = 0;
  for (int row = 0; row < static_cast<int>(std::size(kDisplayWindow)); ++row)
    for (int column = 0; kDisplayWindow[row][column] != '\0'; ++column) {
      const int x = kWindowLeft + column, y = kWindowTop + row;
      const std::uint8_t want = ColourOfMark(kDisplayWindow[row][column]);
      green += want == LightGreen;
      if (At(p, x, y) != want && wrong++ < 10)
        ADD_FAILURE() << "(" << x << "," << y << ") is " << int(At(p, x, y)) << ", want " << int(want);
    }
  EXPECT_EQ(wrong, 0);
  // The dots are the only green on the screen.
  EXPECT_EQ(CountAll(p, LightGreen), green);
}

TEST_F(ModemAdvertTest, LetteringFollowsOnInTheInheritedFont) {
  DrawModemBody();
  DrawModemLettering();
  EXPECT_EQ(GetX(), 297);
  EXPECT_EQ(GetY(), 375);
  const Picture p = VideoMemory(pc_);

  // The rules: under "Supra" on row 383 to where the word ended, and on row
  // 370 from 3 left of where "FAX" ended to 40 right of it.
  for (int x = 105; x <= 145; ++x) EXPECT_EQ(At(p, x, 383), White) << x;
  EXPECT_EQ(At(p, 104, 383), DarkGrey);
  for (int x = 190; x <= 233; ++x) EXPECT_EQ(At(p, x, 370), White) << x;
  EXPECT_EQ(At(p, 234, 370), DarkGrey);
  const auto onARule = [](int x, int y) { return (y == 383 && x >= 105 && x <= 145) || (y == 370 && x >= 190 && x <= 233); };

  const TextMask supra = MaskOf("Supra", 1);
  const TextMask fax = MaskOf("FAX", 2);
  const TextMask modem = MaskOf("Modem", 1);
  const TextMask model = MaskOf(" V.32bis", 1);
  ASSERT_EQ(fax.height, 16);
  ExpectTextAt(p, supra, 105, 370, White, DarkGrey, onARule, "Supra");
  ExpectTextAt(p, fax, 145, 370, White, DarkGrey, onARule, "FAX");
  ExpectTextAt(p, modem, 193, 375, White, DarkGrey, onARule, "Modem");
  ExpectTextAt(p, model, 233, 375, White, DarkGrey, onARule, " V.32bis");
}

TEST_F(ModemAdvertTest, LightBoxesAndPowerLamp) {
  DrawModemBody();
  DrawModemLettering();
  DrawDisplayDots();
  DrawPowerLamp();
  const Picture p = VideoMemory(pc_);
  for (int x0 : {210, 230, 250, 270}) {
    SCOPED_TRACE(x0);
    for (int x = x0; x <= x0 + 10; ++x) {
      EXPECT_EQ(At(p, x, 390), White);
      EXPECT_EQ(At(p, x, 385), White);
    }
    for (int y = 385; y <= 390; ++y) {
      EXPECT_EQ(At(p, x0, y), White);
      EXPECT_EQ(At(p, x0 + 10, y), White);
    }
    for (int y = 386; y <= 389; ++y)
      for (int x = x0 + 1; x <= x0 + 9; ++x) EXPECT_EQ(At(p, x, y), DarkGrey) << x << "," << y;
  }
  // The lamp: a black patch with a small white ring.
  EXPECT_EQ(At(p, 350, 362), Black);
  EXPECT_EQ(At(p, 370, 388), Black);
  EXPECT_EQ(At(p, 360, 380), Black);
  EXPECT_EQ(At(p, 365, 380), White);
  EXPECT_EQ(At(p, 355, 380), White);
  EXPECT_EQ(At(p, 360, 375), White);
  EXPECT_EQ(At(p, 360, 385), White);
  EXPECT_EQ(GetX(), 380);
  EXPECT_EQ(GetY(), 390);
}

TEST_F(ModemAdvertTest, WipeSweepsDiagonallyFromTheBottomLeft) {
  // A white screen to wipe, watched refresh by refresh at a slow drawing
  // speed so the sweep spreads over many refreshes.
  SetFillStyle(SolidFill, White);
  Bar(0, 0, 639, 479);
  Delay(40);
  std::vector<int> fronts;  // per refresh: the largest x - y black in its last row
  WipeWatch watch;
  std::string fault;
  testing::FrameProbe probe([&](const Frame& f) {
    if (fault.empty())
      fault = watch.look(f.number, [&](int x, int y) { return f.at(x, y) == Black; }, [](int, int) { return true; });
    fronts.push_back(watch.front());
  });
  pc_.machine().costs().speed = 0.25;
  pc_.machine().setFrontEnd(&probe);
  WipeScreen();
  Delay(40);
  pc_.machine().setFrontEnd(nullptr);

  EXPECT_EQ(fault, "");
  ASSERT_GE(fronts.size(), 10u);
  EXPECT_TRUE(std::is_sorted(fronts.begin(), fronts.end()));
  EXPECT_LT(fronts.front(), 0);           // it starts at the bottom-left corner
  EXPECT_EQ(fronts.back(), 639);          // and ends with the top-right one
  EXPECT_EQ(pc_.countPixels(Black), static_cast<std::size_t>(W * H));
  EXPECT_EQ(GetX(), 0);                   // Line leaves the current position
  EXPECT_EQ(GetY(), 0);
}

// --- The whole scene as the viewer sees it ---------------------------------------

struct Rect {
  int x0, y0, x1, y1;
  int area() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
};
constexpr Rect Patches[4] = {{211, 386, 219, 389}, {232, 386, 238, 389}, {252, 386, 258, 389}, {272, 386, 278, 389}};
constexpr Rect BoxInsides[4] = {{211, 386, 219, 389}, {231, 386, 239, 389}, {251, 386, 259, 389}, {271, 386, 279, 389}};

struct WaitView {
  int ms = 0;
  Nanos start = 0;
  int refreshes = 0;      // refreshes wholly inside the wait
  Picture picture;        // the first of them
};

struct ModemRun {
  std::vector<WaitView> waits;
  std::vector<Picture> wipe;  // refreshes after the last wait
  Nanos start = 0, wipeStart = 0, end = 0;
  std::size_t blackAtEnd = 0;
  std::uint16_t colour = 0;
  std::int16_t x = 0, y = 0;
  std::uint16_t textWidth = 0;
  std::size_t wipeLines = 0;  // lines drawn after the last wait
};

ModemRun RunModem() {
  ModemRun run;
  TestPc pc{FixedClock()};
  pc.startGraphics();
  // Something on the screen from before, for the scene to clear away.
  SetFillStyle(SolidFill, 4);
  Bar(0, 0, 639, 479);
  InheritedState();
  std::size_t scanned = 0;
  int current = -1;
  const Nanos period = static_cast<Nanos>(std::llround(1e9 / 59.94)) + 1;
  testing::FrameProbe probe([&](const Frame& f) {
    const auto& events = pc.trace().events();
    for (; scanned < events.size(); ++scanned)
      if (events[scanned].ev == "delay") {
        WaitView w;
        w.ms = static_cast<int>(events[scanned].integer("ms"));
        w.start = events[scanned].time;
        run.waits.push_back(std::move(w));
        current = static_cast<int>(run.waits.size()) - 1;
      }
    if (current < 0) return;
    WaitView& w = run.waits[static_cast<std::size_t>(current)];
    const Nanos wEnd = w.start + w.ms * machine::kNanosPerMilli;
    if (f.time - period >= w.start && f.time <= wEnd) {
      if (w.refreshes++ == 0) w.picture = f.pixels;
    } else if (run.waits.size() == 112 && f.time > wEnd) {
      run.wipe.push_back(f.pixels);
    }
  });
  run.start = pc.machine().now();
  const std::size_t from = pc.trace().events().size();
  pc.machine().setFrontEnd(&probe);
  ModemAdvert();
  pc.machine().setFrontEnd(nullptr);
  run.end = pc.machine().now();
  const auto& events = pc.trace().events();
  bool waited = false;
  for (std::size_t i = events.size(); i-- > from && !waited;) {
    waited = events[i].ev == "delay";
    run.wipeLines += events[i].ev == "graph" && events[i].text("op") == "Line";
  }
  if (!run.waits.empty()) run.wipeStart = run.waits.back().start + run.waits.back().ms * machine::kNanosPerMilli;
  run.blackAtEnd = pc.countPixels(Black);
  run.colour = GetColor();
  run.x = GetX();
  run.y = GetY();
  run.textWidth = TextWidth("M");
  return run;
}

Frame AsFrame(const Picture& p) {
  Frame f;
  f.width = W;
  f.height = H;
  f.biosMode = 0x12;
  f.pixels = p;
  for (std::size_t i = 0; i < 16; ++i) f.palette[i] = machine::SixteenColours()[i];
  return f;
}

using ModemAdvertRunTest = testing::RunOnce<&RunModem>;

std::size_t CountIn(const Picture& p, const Rect& r, std::uint8_t colour) {
  std::size_t n = 0;
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x) n += At(p, x, y) == colour;
  return n;
}

TEST_F(ModemAdvertRunTest, WaitsComeInTheirOrder) {
  std::vector<int> ms;
  for (const WaitView& w : run().waits) ms.push_back(w.ms);
  std::vector<int> want(100, 50);
  want.push_back(1500);
  for (int i = 0; i < 5; ++i) {
    want.push_back(100);
    want.push_back(100);
  }
  want.push_back(750);
  EXPECT_EQ(ms, want);
  int total = 0;
  for (int m : ms) total += m;
  EXPECT_EQ(total, 8250);
}

TEST_F(ModemAdvertRunTest, HundredFlashesEachOnOneLight) {
  ASSERT_GE(run().waits.size(), 100u);
  std::array<int, 4> perLight{};
  std::array<bool, 4> wasLit{};
  for (std::size_t i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const WaitView& w = run().waits[i];
    ASSERT_GE(w.refreshes, 2);
    // One patch red, the rest of its box as the front face left it; the
    // other boxes dark grey inside, their patches black where an earlier
    // flash was painted over.
    int lit = -1, dark = 0;
    for (int k = 0; k < 4; ++k) {
      const std::size_t box = static_cast<std::size_t>(BoxInsides[k].area());
      const std::size_t patch = static_cast<std::size_t>(Patches[k].area());
      const std::size_t red = CountIn(w.picture, Patches[k], Red);
      if (red == patch) {
        EXPECT_EQ(lit, -1) << "two lights at once";
        lit = k;
        EXPECT_EQ(CountIn(w.picture, BoxInsides[k], DarkGrey), box - patch) << "light " << k;
      } else {
        EXPECT_EQ(CountIn(w.picture, BoxInsides[k], Red), 0u) << "light " << k;
        const std::size_t black = CountIn(w.picture, Patches[k], Black);
        EXPECT_EQ(black, wasLit[static_cast<std::size_t>(k)] ? patch : 0u) << "light " << k;
        EXPECT_EQ(CountIn(w.picture, BoxInsides[k], DarkGrey) + black, box) << "light " << k;
        ++dark;
      }
    }
    ASSERT_GE(lit, 0);
    EXPECT_EQ(dark, 3);
    EXPECT_EQ(CountAll(w.picture, Red), static_cast<std::size_t>(Patches[lit].area()));
    ++perLight[static_cast<std::size_t>(lit)];
    wasLit[static_cast<std::size_t>(lit)] = true;
  }
  for (int k = 0; k < 4; ++k) EXPECT_GT(perLight[static_cast<std::size_t>(k)], 0) << k;
  testing::SaveShot(AsFrame(run().waits[0].picture), "modem_lit");
}

TEST_F(ModemAdvertRunTest, SloganThenTheSignBlinksFiveTimesAndStays) {
  ASSERT_EQ(run().waits.size(), 112u);
  const WaitView& slogan = run().waits[100];
  ASSERT_GT(slogan.refreshes, 0);
  testing::SaveShot(AsFrame(slogan.picture), "modem_slogan");
  // Both lines in white, 24x24 a character, nothing red yet.
  TestPc ref{FixedClock()};
  ref.startGraphics();
  const TextMask says = MaskOf("Kalvex says:", 3);
  const TextMask rules = MaskOf("Supra Rules!", 3);
  const TextMask brand = MaskOf("USRobotics", 2);
  ASSERT_EQ(says.width, 288);
  const auto nothing = [](int, int) { return false; };
  ExpectTextAt(slogan.picture, says, 50, 50, White, Black, nothing, "Kalvex says:");
  ExpectTextAt(slogan.picture, rules, 50, 100, White, Black, nothing, "Supra Rules!");
  EXPECT_EQ(CountAll(slogan.picture, Red), 0u);

  const Rect signArea{60, 60, 250, 250};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const WaitView& shown = run().waits[static_cast<std::size_t>(101 + 2 * i)];
    ASSERT_GT(shown.refreshes, 0);
    // The word, the ring and the stroke, all red, and the slogan gone.
    for (auto [dx, dy] : brand.lit) ASSERT_EQ(At(shown.picture, 75 + dx, 150 + dy), Red);
    for (auto [x, y] : {std::pair{241, 155}, {69, 155}, {155, 69}, {155, 241}, {88, 210}, {221, 100}})
      EXPECT_EQ(At(shown.picture, x, y), Red) << x << "," << y;
    EXPECT_EQ(CountIn(shown.picture, signArea, White), 0u);
    EXPECT_GT(CountAll(shown.picture, Red), 1500u);
    if (i == 5) {
      testing::SaveShot(AsFrame(shown.picture), "modem_sign");
      break;
    }
    // Erased again: nothing left in the sign's area.
    const WaitView& gone = run().waits[static_cast<std::size_t>(102 + 2 * i)];
    ASSERT_GT(gone.refreshes, 0);
    EXPECT_EQ(CountAll(gone.picture, Red), 0u);
    EXPECT_EQ(CountIn(gone.picture, signArea, Black), static_cast<std::size_t>(signArea.area()));
  }
}

TEST_F(ModemAdvertRunTest, WipeLeavesTheScreenBlack) {
  ASSERT_EQ(run().waits.size(), 112u);
  const Picture& before = run().waits[111].picture;
  // Each refresh of the wipe shows the picture with a diagonal band from the
  // bottom-left corner blacked out, row by row as far as the beam found it:
  // where a pixel is not black it is what it was before the wipe.
  WipeWatch watch;
  for (std::size_t i = 0; i < run().wipe.size(); ++i) {
    const Picture& p = run().wipe[i];
    std::size_t changed = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) changed += At(p, x, y) != Black && At(p, x, y) != At(before, x, y);
    EXPECT_EQ(changed, 0u) << "refresh " << i << " of the wipe";
    const std::string fault = watch.look(
        i, [&](int x, int y) { return At(p, x, y) == Black; }, [&](int x, int y) { return At(before, x, y) != Black; });
    ASSERT_EQ(fault, "");
  }
  if (!run().wipe.empty()) testing::SaveShot(AsFrame(run().wipe[run().wipe.size() / 2]), "modem_wipe");
  std::printf("[ modem ] %.2f s in all, wipe %.1f ms over %zu refreshes\n",
              machine::ToMillis(run().end - run().start) / 1000.0, machine::ToMillis(run().end - run().wipeStart),
              run().wipe.size());

  EXPECT_EQ(run().blackAtEnd, static_cast<std::size_t>(W * H));
}

// The wipe's last 161 diagonals lie wholly off the screen and show nothing,
// but they are drawn all the same.
TEST_F(ModemAdvertRunTest, TheWipeDrawsAllItsDiagonals) { EXPECT_EQ(run().wipeLines, 1280u); }

TEST_F(ModemAdvertRunTest, LeavesColourZeroAndThePositionAfterTheBrand) {
  EXPECT_EQ(run().colour, 0);
  EXPECT_EQ(run().x, 235);
  EXPECT_EQ(run().y, 150);
  EXPECT_EQ(run().textWidth, 16);  // font 0 at size 2
}

}  // namespace
}  // namespace amber
