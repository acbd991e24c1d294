// Progress of a headless render on standard error: the plain lines a log
// gets, the bar a terminal gets, silence when quiet, and step lengths that
// still match the demo.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run_demo.h"
#include "platform/host/outputs/progress_reporter.h"
#include "platform/runtime/runtime.h"
#include "support/media_probe.h"
#include "support/run_dir_copy.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"
#include "support/text_lines.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using host::ProgressEstimate;
using host::ProgressReporter;
using host::TimeLeft;

// A FILE* that collects what is written to it.
class Captured {
 public:
  Captured() : file_(open_memstream(&data_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    std::free(data_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::FILE* file() { return file_; }
  std::string text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

int Step(const char* name) { return FindDemoStep(name); }

// A step's typical length, as the demo's step table gives it.
machine::Nanos Typical(int step) { return ProgressEstimate(DemoSteps(), 1, DemoStepCount()).typicalLength(step); }

// Shows ZoomTitle and BarsAndTitle (steps 3 and 4) for their typical lengths,
// as a --from ZoomTitle --to BarsAndTitle run would, then ends the run.
std::string RunTwoSteps(ProgressReporter::Style style, bool stoppedByHost = false, int silentFor = 0) {
  Captured out;
  testing::TestPc t;
  ProgressReporter::Options o;
  o.style = style;
  o.out = out.file();
  o.firstStep = Step("ZoomTitle");
  o.lastStep = Step("BarsAndTitle");
  o.interval = std::chrono::milliseconds(0);
  o.silentFor = std::chrono::milliseconds(silentFor);
  ProgressReporter reporter(t.pc().runtime(), DemoSteps(), o);
  machine::Machine& m = t.machine();
  m.setFrontEnd(&reporter);
  for (const char* name : {"ZoomTitle", "BarsAndTitle"}) {
    BeginStep(Step(name), name);
    const auto ms = Typical(Step(name)) / machine::kNanosPerMilli;
    Delay(static_cast<std::uint16_t>(stoppedByHost && std::string(name) == "BarsAndTitle" ? ms / 2 : ms));
  }
  if (stoppedByHost) m.requestTermination();
  reporter.finish(m);
  m.setFrontEnd(nullptr);
  return out.text();
}

using testing::Lines;

TEST(ProgressReporter, ALogGetsAPlainLineAtEachTenthWithTheStepItIsIn) {
  const std::string text = RunTwoSteps(ProgressReporter::Style::Lines);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\033'), std::string::npos);
  const std::vector<std::string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 11u) << text;
  // Where ZoomTitle ends, as a share of the two steps.
  const double zoomShare = static_cast<double>(Typical(Step("ZoomTitle"))) /
                           static_cast<double>(Typical(Step("ZoomTitle")) +
                                               Typical(Step("BarsAndTitle")));
  const std::regex progress(R"(amber-horizon: +(\d+)% (\w+)(, \d+:\d\d left)?)");
  for (int tenth = 0; tenth < 10; ++tenth) {
    SCOPED_TRACE(lines[static_cast<std::size_t>(tenth)]);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[static_cast<std::size_t>(tenth)], m, progress));
    const int percent = std::stoi(m[1]);
    EXPECT_EQ(percent / 10, tenth);
    EXPECT_EQ(m[2], percent / 100.0 < zoomShare ? "ZoomTitle" : "BarsAndTitle");
    if (tenth > 0) {
      EXPECT_TRUE(m[3].matched);
    }
  }
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex(R"(amber-horizon: 100% done in \d+\.\d s)"))) << lines.back();
}

// The output cut into its redraws (at each carriage return) and lines.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (c == '\r' && !piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
    piece += c;
    if (c == '\n') {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

TEST(ProgressReporter, EachStyleWritesWhatItsOutputIsFor) {
  // Every piece of the output but the last matches `each`; the last `last`.
  struct Case {
    const char* name;
    ProgressReporter::Style style;
    bool stopped;
    const char* each;
    const char* last;
  };
  // (the last redraw before a stop is closed with a newline)
  const char* redraw = R"(\r\[[#-]{24}\] +\d+%  \w+  (\d+:\d\d left)?\x1b\[K\n?)";
  const char* line = R"(amber-horizon: +\d+% \w+(, \d+:\d\d left)?\n)";
  const char* stopped = R"(amber-horizon: stopped at [4-8]\d% BarsAndTitle after \d+\.\d s\n)";
  const Case cases[] = {
      {"quiet", ProgressReporter::Style::Quiet, false, "", ""},
      {"quiet, stopped", ProgressReporter::Style::Quiet, true, "", ""},
      // Redrawn in place, cleared to the end of the line, ended with a newline.
      {"bar", ProgressReporter::Style::Bar, false, redraw, R"(\r\[#{24}\] 100%  done  in \d+\.\d s\x1b\[K\n)"},
      {"bar, stopped", ProgressReporter::Style::Bar, true, redraw, stopped},
      {"lines, stopped", ProgressReporter::Style::Lines, true, line, stopped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> pieces = Pieces(RunTwoSteps(c.style, c.stopped));
    if (*c.last == '\0') {
      EXPECT_TRUE(pieces.empty());
      continue;
    }
    ASSERT_GE(pieces.size(), 5u);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i)
      ASSERT_TRUE(std::regex_match(pieces[i], std::regex(c.each))) << i << ": " << pieces[i];
    EXPECT_TRUE(std::regex_match(pieces.back(), std::regex(c.last))) << pieces.back();
  }
}

TEST(ProgressReporter, ARunOverInABlinkShowsNothing) {
  for (auto style : {ProgressReporter::Style::Lines, ProgressReporter::Style::Bar})
    for (bool stopped : {false, true}) EXPECT_EQ(RunTwoSteps(style, stopped, 60000), "");
}

TEST(ProgressReporter, ChoosesTheBarOnlyForATerminalOfItsOwn) {
  testing::ScopedEnv term("TERM", "xterm");
  testing::TestPc t;
  Captured log;
  ProgressReporter::Options o;
  o.out = log.file();
  EXPECT_EQ(ProgressReporter(t.pc().runtime(), DemoSteps(), o).style(), ProgressReporter::Style::Lines);

  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::FILE* terminal = fdopen(::open(ptsname(master), O_WRONLY | O_NOCTTY | O_CLOEXEC), "w");
  ASSERT_NE(terminal, nullptr);
  o.out = terminal;
  EXPECT_EQ(ProgressReporter(t.pc().runtime(), DemoSteps(), o).style(), ProgressReporter::Style::Bar);
  // With the console lines (standard output) on the same terminal: lines.
  std::fflush(stdout);
  const int savedStdout = ::dup(STDOUT_FILENO);
  ::dup2(fileno(terminal), STDOUT_FILENO);
  const ProgressReporter::Style shared = ProgressReporter(t.pc().runtime(), DemoSteps(), o).style();
  ::dup2(savedStdout, STDOUT_FILENO);
  ::close(savedStdout);
  EXPECT_EQ(shared, ProgressReporter::Style::Lines);
  std::fclose(terminal);
  ::close(master);
}

// A terminal of the test's own: its far end is read back, with no newline
// translation, and its size and TERM are the case's.
class Terminal {
 public:
  explicit Terminal(int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int fd = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = 24;
    ioctl(fd, TIOCSWINSZ, &size);
    file_ = fdopen(fd, "w");
  }
  ~Terminal() {
    if (file_) std::fclose(file_);
    if (master_ >= 0) ::close(master_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  std::FILE* file() { return file_; }
  std::string written() {
    std::fflush(file_);
    std::string text;
    pollfd p{master_, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, 50) > 0) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  int master_ = -1;
  std::FILE* file_ = nullptr;
};

// On a terminal that takes no escapes, or one too narrow for the bar's line,
// plain lines, none wider than the terminal; otherwise the bar.
TEST(ProgressReporter, PlainLinesCutToTheWidthWhereTheBarWouldNotDo) {
  struct Case {
    const char* term;
    int columns;  // 0: the terminal does not say
    ProgressReporter::Style style;
  };
  const Case cases[] = {
      {"xterm", 0, ProgressReporter::Style::Bar},
      {"xterm", 200, ProgressReporter::Style::Bar},
      {"dumb", 200, ProgressReporter::Style::Lines},
      {"xterm", 40, ProgressReporter::Style::Lines},
      {"dumb", 24, ProgressReporter::Style::Lines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + " " + std::to_string(c.columns));
    testing::ScopedEnv term("TERM", c.term);
    Terminal terminal(c.columns);
    ASSERT_NE(terminal.file(), nullptr);
    testing::TestPc t;
    ProgressReporter::Options o;
    o.out = terminal.file();
    o.firstStep = Step("ZoomTitle");
    o.lastStep = Step("BarsAndTitle");
    o.interval = std::chrono::milliseconds(0);
    o.silentFor = std::chrono::milliseconds(0);
    ProgressReporter reporter(t.pc().runtime(), DemoSteps(), o);
    EXPECT_EQ(reporter.style(), c.style);
    if (c.style == ProgressReporter::Style::Bar) continue;
    machine::Machine& m = t.machine();
    m.setFrontEnd(&reporter);
    for (const char* name : {"ZoomTitle", "BarsAndTitle"}) {
      BeginStep(Step(name), name);
      Delay(static_cast<std::uint16_t>(Typical(Step(name)) / machine::kNanosPerMilli));
    }
    reporter.finish(m);
    m.setFrontEnd(nullptr);
    const std::string text = terminal.written();
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_EQ(text.find('\033'), std::string::npos) << text;
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GE(lines.size(), 10u) << text;
    for (const std::string& line : lines) {
      EXPECT_LT(static_cast<int>(line.size()), c.columns) << line;
      EXPECT_EQ(line.rfind("amber-horizon: ", 0), 0u) << line;
    }
  }
}

// The time left a person is shown, look by look, for runs whose share done
// follows their wall time in different ways.
TEST(TimeLeft, CountsDownAndRisesOnlyByItsOwnJitter) {
  struct Case {
    const char* name;
    double (*fraction)(double wall);  // the share done after `wall` seconds
    double length;                    // the run's true wall length
    bool rises;                       // the figure shown ever rises
    bool guessRises;                  // the plain guess from the pace so far does
    bool steady = false;              // at one pace all along
  };
  const Case cases[] = {
      // As fast all along as its start promised.
      {"steady", [](double w) { return w / 20.0; }, 20.0, false, false, true},
      // One pace, but the share done runs ahead and behind by 1 % three times
      // a second (steps whose typical lengths are a little off): the guess
      // wobbles up and down, the figure shown counts down.
      {"wobbling", [](double w) { return w / 10.0 + 0.01 * std::sin(6.0 * std::numbers::pi * w); }, 10.0, false, true},
      // A cheap stretch of waits, 40 % of the way in 2 s, then the costly
      // rest, 60 % in 6 s: the guess climbs from 3 s left to more.
      {"cheap then costly", [](double w) { return w < 2 ? 0.2 * w : 0.4 + 0.1 * (w - 2); }, 8.0, true, true},
      // Costly first, cheap at the end: the figure only falls.
      {"costly then cheap", [](double w) { return w < 6 ? 0.1 * w : 0.6 + 0.2 * (w - 6); }, 8.0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimeLeft left;
    double previous = -1;
    double previousGuess = -1;
    double last = 0;
    bool rose = false;
    bool guessRose = false;
    // Looks every 0.1 s from 0.5 s on, as the reporter makes them.
    for (double wall = 0.5; wall < c.length - 1e-9; wall += 0.1) {
      const double f = c.fraction(wall);
      const double guess = wall * (1 - f) / f;
      if (previousGuess >= 0) guessRose = guessRose || guess > previousGuess + 1e-9;
      previousGuess = guess;
      const double shown = left.update(wall, f);
      ASSERT_GE(shown, 0.0);
      if (previous >= 0) {
        EXPECT_LE(shown - previous, left.jitter() + 1e-9) << "at " << wall << " s";
        rose = rose || shown > previous + 1e-9;
      }
      previous = shown;
      last = shown;
      // A run at one pace is told the truth.
      if (c.steady) {
        EXPECT_NEAR(shown, c.length - wall, 1e-6) << "at " << wall << " s";
      }
    }
    EXPECT_EQ(rose, c.rises);
    EXPECT_EQ(guessRose, c.guessRises);
    EXPECT_LT(last, 0.6) << "the end is near when it is";
  }
}

// The program itself, rendering a recording long enough for progress to show:
// plain lines on its error output (not a terminal here), none with --quiet.
TEST(ProgressReporter, TheProgramReportsProgressUnlessQuiet) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "default");
    testing::ScratchDir dir("progress-program");
    fs::copy_file(fs::path(AMBER_BINARY_DIR) / "data" / "DOCGUTFZ.SBI", dir.path() / "DOCGUTFZ.SBI");
    testing::ScopedEnv noInterpreter("COMSPEC", std::nullopt);
    std::vector<std::string> args = {AMBER_PROGRAM, "--headless", "--seed", "1", "--to", "BarsAndTitle",
                                     "--record", (dir.path() / "run.mkv").string()};
    if (quiet) args.push_back("--quiet");
    const testing::ToolRun run = testing::RunTool(args);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::regex progress(R"(amber-horizon: +\d+% (ZoomTitle|BarsAndTitle|StartGraphics)(, \d+:\d\d left)?)");
    int lines = 0;
    bool done = false;
    for (const std::string& line : Lines(run.output)) {
      if (std::regex_match(line, progress)) ++lines;
      if (std::regex_match(line, std::regex(R"(amber-horizon: 100% done in \d+\.\d s)"))) done = true;
    }
    EXPECT_EQ(lines > 0, !quiet) << run.output;
    EXPECT_EQ(done, !quiet) << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
  }
}

// The typical step lengths the estimate counts on, against a real headless
// run of the program: when the scenes' pacing changes, re-measure them.
TEST(ProgressEstimate, TypicalStepLengthsMatchARunOfTheDemo) {
  // As a user runs it: from its run directory, the viewer showing its pictures.
  testing::RunDirCopy dir("progress-steps");
  const std::string trace = dir.file("trace.jsonl");
  const testing::ToolRun run =
      testing::RunTool({dir.program(), "--headless", "--quiet", "--seed", "1", "--trace", trace});
  ASSERT_EQ(run.status, 0) << run.output;

  std::vector<double> starts;
  std::vector<std::string> names;
  double end = -1;
  const std::regex step(R"re(\{"t":([0-9.]+),"ev":"step","name":"(\w+)"\})re");
  const std::regex exitEvent(R"re(\{"t":([0-9.]+),"ev":"exit".*)re");
  const std::vector<std::uint8_t> bytes = testing::ReadAll(trace);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_match(line, m, step)) {
      starts.push_back(std::stod(m[1]));
      names.push_back(m[2]);
    } else if (std::regex_match(line, m, exitEvent)) {
      end = std::stod(m[1]);
    }
  }
  ASSERT_EQ(static_cast<int>(starts.size()), DemoStepCount());
  ASSERT_GT(end, 0);
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(names[i], DemoStepName(number));
    const double measured = (i + 1 < starts.size() ? starts[i + 1] : end) - starts[i];
    const double typical = static_cast<double>(Typical(number)) / 1e6;
    EXPECT_NEAR(measured, typical, std::max(100.0, 0.3 * typical));
  }
}

TEST(ProgressEstimate, CountsWholeStepsAndCapsTheCurrentOne) {
  const int zoom = Step("ZoomTitle");
  const int bars = Step("BarsAndTitle");
  const ProgressEstimate e(DemoSteps(), zoom, bars);
  const machine::Nanos zoomLength = Typical(zoom);
  const double zoomShare = static_cast<double>(zoomLength) /
                           static_cast<double>(zoomLength + Typical(bars));
  struct Case {
    int step;
    machine::Nanos inStep;
    double fraction;
  };
  const Case cases[] = {
      {zoom - 1, 0, 0.0},                   // before the stretch shown
      {zoom, 0, 0.0},
      {zoom, zoomLength / 2, zoomShare / 2},
      {zoom, 3 * zoomLength, zoomShare},    // a slow step waits at its share
      {bars, 0, zoomShare},
      {bars + 1, 0, 1.0},                   // past the end
  };
  for (const Case& c : cases) EXPECT_NEAR(e.fraction(c.step, c.inStep), c.fraction, 1e-9) << c.step << " " << c.inStep;
}

}  // namespace
}  // namespace amber
