// Start-up, shutdown, result codes and the default drawing state of the
// graphics library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/graph_screen.h"
#include "support/scratch_dir.h"

namespace amber {
namespace {

using testing::GraphScreen;
using testing::TestPc;

// A sub-directory of the test's scratch directory holding one file standing
// in for a driver or font file; being below the current directory, the file is
// found only through the path handed to the library.
std::string DirectoryWith(const testing::ScratchDir& scratch, const std::string& file) {
  const std::filesystem::path dir = scratch.path() / "bgi";
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is written and closed at the end of this statement,
  // before the caller hands the directory to the library. The text is a placeholder, and the tests
  // using it still expect grOk.
  std::ofstream(dir / file) << "driver image";
  return dir.string();
}

// Draws a little of everything so the default state can be recognised on screen.
void ExpectDefaultState(GraphScreen& screen) {
  // 0x12 is the BIOS number of the 640x480 mode with 16 colours. This and the other queries come
  // first, because the blank screen can be checked only before the drawing below.
  EXPECT_EQ(screen.machine().video().biosMode(), 0x12);
  EXPECT_EQ(screen.pc().countPixels(0), 640u * 480u) << "screen not cleared";
  EXPECT_EQ(GetColor(), 15);
  EXPECT_EQ(GetX(), 0);
  EXPECT_EQ(GetY(), 0);
  EXPECT_EQ(GetMaxX(), 639);
  EXPECT_EQ(GetMaxY(), 479);
  EXPECT_EQ(TextWidth("AB"), 16) << "font 0 at size 1";
  EXPECT_EQ(TextHeight("AB"), 8);

  // Nothing is set before drawing, so the fill, line width and colour seen here are the defaults
  // or whatever the caller left behind.
  Bar(10, 10, 19, 19);
  EXPECT_EQ(screen.at(10, 10), 15) << "solid fill in colour 15";
  EXPECT_EQ(screen.at(19, 19), 15);
  Line(100, 100, 200, 100);
  EXPECT_EQ(screen.at(150, 100), 15);
  EXPECT_EQ(screen.at(150, 99), 0) << "lines one pixel wide";
  EXPECT_EQ(screen.at(150, 101), 0);
  OutText("A");
  // One letter 8 pixels wide takes x from 0 to 8, which also shows that Bar and Line did not move
  // the current position.
  EXPECT_EQ(GetX(), 8) << "text from the origin, left to right";
  EXPECT_EQ(GraphResult(), grOk);
}

TEST(GraphStartUp, InitGraphLeavesClearedScreenAndDefaultState) {
  GraphScreen screen;
  ExpectDefaultState(screen);
}

TEST(GraphStartUp, SetGraphModeBringsBackModeScreenAndDefaults) {
  GraphScreen screen;
  // Colour, line width, fill, text style and position are all moved off their defaults, so any one
  // that SetGraphMode fails to reset is caught by ExpectDefaultState.
  SetColor(4);
  SetLineStyle(SolidLn, 0, ThickWidth);
  SetFillStyle(SolidFill, 2);
  SetTextStyle(TriplexFont, HorizDir, 5);
  MoveTo(300, 200);
  Bar(0, 0, 639, 479);
  // Text mode behind the library's back, as the text screens do.
  screen.machine().setVideoMode(0x03);
  EXPECT_EQ(GetMaxX(), 639) << "the library still believes in its own mode";

  SetGraphMode(VGAHi);
  ExpectDefaultState(screen);
  EXPECT_TRUE(screen.library().isOpen());
}

TEST(GraphStartUp, DetectionReportsDriverAndMode) {
  TestPc pc;
  // Both variables are read and written by InitGraph: Detect asks it to find the hardware, and the
  // driver and mode it chose come back in them.
  std::int16_t driver = Detect, mode = 0;
  // Registration has to come before InitGraph. The failure cases below show that without it, and
  // without a driver file, the start ends in grFileNotFound.
  RegisterBGIdriver(EgaVgaDriver());
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHi);
}

// The first two flags describe the machine and the third says whether the program registers the
// driver. Linked in and registered are separate conditions: missing either one leaves the library
// looking for a file.
struct FailureCase {
  const char* name;
  bool displayPresent;
  bool driverLinkedIn;
  bool registerDriver;
  std::int16_t expected;
};

TEST(GraphStartUp, InitGraphFailuresLeaveTextModeAndReportTheCode) {
  const FailureCase cases[] = {
      {"no display", false, true, true, grNotDetected},
      {"driver not linked in, no file", true, false, true, grFileNotFound},
      {"driver not registered, no file", true, true, false, grFileNotFound},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    machine::MachineConfig config;
    config.displayPresent = c.displayPresent;
    config.driverLinkedIn = c.driverLinkedIn;
    TestPc pc(config);
    // Taken before InitGraph so that the check below can tell an untouched mode from a changed
    // one.
    const int modeBefore = pc.video().biosMode();
    std::int16_t driver = Detect, mode = 0;
    if (c.registerDriver) RegisterBGIdriver(EgaVgaDriver());
    InitGraph(driver, mode, "/nonexistent/amber/bgi");
    EXPECT_EQ(driver, c.expected) << "the driver variable carries the error";
    EXPECT_EQ(GraphResult(), c.expected);
    // The first read consumes the code, so a caller that needs it twice has to keep a copy.
    EXPECT_EQ(GraphResult(), grOk) << "reading the result clears it";
    EXPECT_EQ(pc.video().biosMode(), modeBefore);
    EXPECT_FALSE(pc.pc().graphics().isOpen());
    EXPECT_TRUE(pc.trace().eventsOf("mode").empty()) << "no mode was set";
  }
}

TEST(GraphStartUp, DriverFileInThePathIsAccepted) {
  const testing::ScratchDir scratch("driver");
  const std::string dir = DirectoryWith(scratch, "egavga.bgi");  // DOS names match whatever their case
  machine::MachineConfig config;
  // With no driver linked in and none registered, the file in the directory is the only way for
  // this start to succeed.
  config.driverLinkedIn = false;
  TestPc pc(config);
  std::int16_t driver = Detect, mode = 0;
  // The path ends in a backslash here, while the font test below passes its directory without one.
  // Both forms must work.
  InitGraph(driver, mode, dir + "\\");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(pc.video().biosMode(), 0x12);
}

TEST(GraphStartUp, CloseGraphRestoresThePreGraphicsMode) {
  GraphScreen screen;
  const int before = screen.library().savedVideoMode();
  EXPECT_EQ(before, 0x03);
  // The current mode is now neither the saved 0x03 nor the library's own 0x12, so the check below
  // passes only if the mode saved at start-up is used.
  screen.machine().setVideoMode(0x13);  // whatever the last scene left
  CloseGraph();
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(screen.machine().video().biosMode(), before);
  EXPECT_FALSE(screen.library().isOpen());

  // Closed: drawing does nothing and a second close only sets the result.
  const std::size_t modeSets = screen.pc().trace().eventsOf("mode").size();
  Bar(0, 0, 639, 479);
  CloseGraph();
  EXPECT_EQ(GraphResult(), grNoInitGraph);
  EXPECT_EQ(screen.pc().trace().eventsOf("mode").size(), modeSets);
}

TEST(GraphStartUp, CloseGraphBeforeAnyStartOnlySetsTheResult) {
  // TestPc gives a machine on which InitGraph has not been called, unlike GraphScreen, which comes
  // with the library started.
  TestPc pc;
  CloseGraph();
  EXPECT_EQ(GraphResult(), grNoInitGraph);
  EXPECT_TRUE(pc.trace().eventsOf("mode").empty());
}

TEST(GraphStartUp, RejectedSettingsReportAndKeepTheState) {
  GraphScreen screen;
  // Each rejected call is followed at once by GraphResult, which both names its error and clears
  // it for the next one.
  SetGraphMode(1);
  EXPECT_EQ(GraphResult(), grInvalidMode);
  SetTextStyle(7, HorizDir, 1);
  EXPECT_EQ(GraphResult(), grInvalidFontNum);
  SetTextStyle(GothicFont, HorizDir, 4);  // registered by nobody, no file beside us
  EXPECT_EQ(GraphResult(), grFontNotFound);
  // A width of 2 is neither NormWidth nor ThickWidth, so it is refused rather than rounded to one
  // of them.
  SetLineStyle(SolidLn, 0, 2);
  EXPECT_EQ(GraphResult(), grError);
  // Still 8 pixels, font 0 at size 1, after two refused text styles.
  EXPECT_EQ(TextWidth("A"), 8) << "text style unchanged";
  Line(10, 50, 100, 50);
  EXPECT_EQ(screen.at(50, 51), 0) << "line width unchanged";

  const testing::ScratchDir scratch("font");
  const std::string dir = DirectoryWith(scratch, "GOTH.CHR");
  std::int16_t driver = Detect, mode = 0;
  // Starting again with this directory as the path is what makes the font available: the same
  // SetTextStyle call that failed above now succeeds.
  InitGraph(driver, mode, dir);
  SetTextStyle(GothicFont, HorizDir, 4);
  EXPECT_EQ(GraphResult(), grOk) << "a font file in the driver path will do";
  EXPECT_GT(TextWidth("A"), 8);
}

TEST(GraphStartUp, ErrorMessages) {
  // Codes without a text of their own, here -16 and 5, get the general message with the number
  // added. Code -11 has that general wording as its proper text, without a number.
  const std::pair<std::int16_t, const char*> messages[] = {
      {0, "No error"},
      {-1, "(BGI) graphics not installed"},
      {-2, "Graphics hardware not detected"},
      {-3, "Device driver file not found (EGAVGA.BGI)"},
      {-4, "Invalid device driver file (EGAVGA.BGI)"},
      {-5, "Not enough memory to load driver"},
      {-6, "Out of memory in scan fill"},
      {-7, "Out of memory in flood fill"},
      {-8, "Font file not found"},
      {-9, "Not enough memory to load font"},
      {-10, "Invalid graphics mode for selected driver"},
      {-11, "Graphics error"},
      {-12, "Graphics I/O error"},
      {-13, "Invalid font file"},
      {-14, "Invalid font number"},
      {-15, "Invalid device number"},
      {-18, "Invalid version number"},
      {-16, "Graphics error (#-16)"},
      {5, "Graphics error (#5)"},
  };
  for (const auto& [code, text] : messages) EXPECT_EQ(GraphErrorMsg(code), text) << code;
}

}  // namespace
}  // namespace amber
