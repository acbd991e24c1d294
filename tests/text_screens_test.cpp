// The two text screens, run on a headless PC: what stands on which row, for
// how long, and in what order the console and the waits happen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/video_mode.h"
#include "platform/runtime/runtime.h"
#include "screens/text_screens.h"
#include "support/screen_script.h"
#include "support/test_pc.h"
#include "support/text_screen_log.h"

namespace amber {
namespace {

using machine::kMode320x200x256;
using machine::kModeText80x25;
using machine::kNanosPerMilli;
using testing::ScriptRow;

constexpr ScriptRow kFirstScreen[] = {
    {"Pretty good start huh?!", 23},
    {"I know some of the routines are probably the best you've seen,", 62},
    {"but what else would you expect from Kalvex?!", 44},
    {"", 0},
    {nullptr, 18},
    {nullptr, 56},
    {nullptr, 61},
    {nullptr, 62},
    {nullptr, 41},
};

constexpr ScriptRow kCredits[] = {
    {"Credits:", 8},
    {"All coding:  Zorbo and Brix", 27},
    {"Gravel Duke did nothing for this demo...", 40},
    {nullptr, 36},
    {"Bye-Bye!", 8},
};

// A refresh of the text mode lasts 1/70 s: what is seen on screen is known
// to within one.
constexpr machine::Nanos kOneRefresh = 15 * kNanosPerMilli;

// Leaves text memory full of leftovers and the cursor mid-screen, so a screen
// that does not start from a blank one shows it.
void LitterTextMemory(machine::VideoAdapter& video) {
  for (int r = 0; r < machine::kTextRows; ++r)
    for (int c = 0; c < machine::kTextColumns; ++c) video.setCell(c, r, {static_cast<std::uint8_t>('#'), 0x1E});
  video.setCursor(40, 12);
}

// Rows 1.. of the screen hold `rows` in the normal text colour, the rest is blank.
template <std::size_t N>
void ExpectRows(const std::array<std::string, machine::kTextRows>& screen, const ScriptRow (&rows)[N],
                const machine::VideoAdapter* video = nullptr) {
  for (std::size_t r = 0; r < N; ++r) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    EXPECT_EQ(screen[r].size(), rows[r].length);
    if (rows[r].text) {
      EXPECT_EQ(screen[r], rows[r].text);
    }
    if (video) {
      for (int c = 0; c < machine::kTextColumns; ++c) EXPECT_EQ(video->cell(c, static_cast<int>(r)).attr, 0x07);
    }
  }
  for (std::size_t r = N; r < screen.size(); ++r) EXPECT_EQ(screen[r], "") << "row " << r + 1;
}

std::array<std::string, machine::kTextRows> RowsNow(const machine::VideoAdapter& video) {
  std::array<std::string, machine::kTextRows> rows;
  for (int r = 0; r < machine::kTextRows; ++r) rows[static_cast<std::size_t>(r)] = testing::TextRow(video, r);
  return rows;
}

TEST(FirstTextScreen, HoldsItsNineRowsForTwelveSecondsThenLeavesABlankTextScreen) {
  testing::TextScreenLog log;
  testing::TestPc pc;
  pc.machine().setFrontEnd(&log);
  pc.startGraphics();
  LitterTextMemory(pc.video());
  const std::size_t from = pc.trace().events().size();

  FirstTextScreen();
  const machine::Nanos returned = pc.machine().now();
  pc.machine().advance(2 * kOneRefresh);  // let the screen it left be seen

  // The trace: text mode, the nine lines, one wait of 12 s, nothing else.
  std::vector<std::string> expected{"mode 3"};
  for (const ScriptRow& row : kFirstScreen) expected.push_back(testing::ExpectedConsole(row));
  expected.push_back("delay 12000");
  EXPECT_EQ(testing::ScriptOf(pc.trace().events(), expected, from), expected);

  // What was seen: all nine rows from row 1 of an otherwise blank screen.
  const auto* shown = log.firstShowing(0, kFirstScreen[0].text);
  ASSERT_NE(shown, nullptr);
  ExpectRows(shown->rows, kFirstScreen);
  // ...for 12 s, then a blank screen.
  const auto* after = log.next(shown);
  ASSERT_NE(after, nullptr);
  EXPECT_NEAR(static_cast<double>(after->time - shown->time), 12000.0 * kNanosPerMilli,
              static_cast<double>(kOneRefresh));
  EXPECT_EQ(after->biosMode, kModeText80x25);
  for (const std::string& row : after->rows) EXPECT_EQ(row, "");

  EXPECT_LE(after->time, returned + kOneRefresh);

  // It returns in text mode with that blank screen, cursor home.
  EXPECT_EQ(pc.video().biosMode(), kModeText80x25);
  for (const std::string& row : RowsNow(pc.video())) EXPECT_EQ(row, "");
  EXPECT_EQ(pc.video().cursorColumn(), 0);
  EXPECT_EQ(pc.video().cursorRow(), 0);
  pc.machine().setFrontEnd(nullptr);
}

TEST(CreditsScreen, ClearsTheGraphicsScreenThenWritesTheCreditsAndReturnsAtOnce) {
  testing::TestPc pc;
  pc.startGraphics();
  // Entered from the noise field's 320x200x256 screen.
  Registers regs;
  regs.ax = 0x0013;
  Intr(0x10, regs);
  ASSERT_EQ(pc.video().biosMode(), kMode320x200x256);
  for (int x = 0; x < 320; ++x) pc.video().writePixel(x, 100, 77);
  LitterTextMemory(pc.video());
  const std::size_t from = pc.trace().events().size();

  CreditsScreen();

  std::vector<std::string> expected{"graph ClearDevice", "mode 3"};
  for (const ScriptRow& row : kCredits) expected.push_back(testing::ExpectedConsole(row));
  EXPECT_EQ(testing::ScriptOf(pc.trace().events(), expected, from), expected);

  // On screen as it returns, "Bye-Bye!" on row 5, no empty row, nothing else.
  EXPECT_EQ(pc.video().biosMode(), kModeText80x25);
  ExpectRows(RowsNow(pc.video()), kCredits, &pc.video());
  EXPECT_EQ(pc.video().cursorRow(), 5);
  EXPECT_EQ(pc.video().cursorColumn(), 0);

  // No wait after the last line: the routine returns the moment it is written.
  const auto lines = pc.trace().eventsOf("console");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text("text"), "Bye-Bye!");
  EXPECT_LT(pc.machine().now() - lines.back().time, 1 * kNanosPerMilli);
  for (std::size_t i = from; i < pc.trace().events().size(); ++i) EXPECT_NE(pc.trace().events()[i].ev, "delay");
}

}  // namespace
}  // namespace amber
