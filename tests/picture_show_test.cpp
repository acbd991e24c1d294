// The picture-viewer interlude on a headless PC, with the real program
// execution and our command interpreter (data/command.sh) in a scratch
// directory: the narration and its waits, the three lookups and runs, the
// files renamed and renamed back, and every failure passed over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/video_mode.h"
#include "platform/runtime/runtime.h"
#include "screens/picture_show.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/interlude_dir.h"
#include "support/interpreter_cases.h"
#include "support/scratch_dir.h"
#include "support/screen_script.h"
#include "support/test_pc.h"
#include "support/text_screen_log.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::kNanosPerMilli;
using machine::Nanos;
using testing::FakeViewer;
using testing::kExecutable;
using testing::kPlain;
using testing::ReadFile;
using testing::RunDir;
using testing::RunPictureShow;
using testing::ScriptRow;
using testing::WriteFile;

constexpr const char* kHide = "/C ren orbix.dat gifs.exe";
constexpr const char* kView = "/C gifs.exe";
constexpr const char* kRestore = "/C ren gifs.exe orbix.dat";

constexpr ScriptRow kBeforeViewer[] = {{nullptr, 61}, {nullptr, 60}, {nullptr, 60}, {nullptr, 46}, {"", 0}};
constexpr ScriptRow kPrompt{nullptr, 53};
constexpr ScriptRow kAfterViewer[] = {{nullptr, 58}, {nullptr, 57}, {nullptr, 58}, {nullptr, 5}};

constexpr Nanos kOneRefresh = 15 * kNanosPerMilli;  // text mode refreshes at 70 Hz
constexpr Nanos kSmallCost = 2 * kNanosPerMilli;    // the runtime's own calls between two steps

// What the interpreter (or the program it ran) said after each of the three
// runs, one console line each.
struct Said {
  std::vector<std::string> hide, view, restore;
};

std::vector<std::string> ExpectedScript(const std::string& run1, const std::string& run2, const std::string& run3,
                                        const Said& said) {
  const auto saying = [](std::vector<std::string>& s, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) s.push_back("console " + l);
  };
  std::vector<std::string> s{"env COMSPEC", "exec " + run1 + " " + kHide};
  saying(s, said.hide);
  s.push_back("mode 3");
  for (const ScriptRow& row : kBeforeViewer) s.push_back(testing::ExpectedConsole(row));
  s.push_back("delay 10000");
  s.push_back(testing::ExpectedConsole(kPrompt));
  s.push_back("delay 2000");
  s.push_back("env COMSPEC");
  s.push_back("exec " + run2 + " " + kView);
  saying(s, said.view);
  for (const ScriptRow& row : kAfterViewer) s.push_back(testing::ExpectedConsole(row));
  s.push_back("delay 10000");
  s.push_back("env COMSPEC");
  s.push_back("exec " + run3 + " " + kRestore);
  saying(s, said.restore);
  return s;
}

const machine::TraceEvent* Find(const std::vector<machine::TraceEvent>& events, std::size_t from,
                                const std::string& ev, const std::string& field, const std::string& value) {
  for (std::size_t i = from; i < events.size(); ++i)
    if (events[i].ev == ev && events[i].text(field) == value) return &events[i];
  return nullptr;
}

// Everything the interlude shows and waits, whatever became of the runs:
// the order of the steps, the waits between them and the two screens, with
// what the interpreter said on them as DOS showed it.
void ExpectTheWholeInterlude(testing::TestPc& pc, const testing::TextScreenLog& log, std::size_t from,
                             const std::string& run1, const std::string& run2, const std::string& run3,
                             const Said& said = {}) {
  const auto& events = pc.trace().events();
  const auto expected = ExpectedScript(run1, run2, run3, said);
  ASSERT_EQ(testing::ScriptOf(events, expected, from), expected);

  // The narration's own ten lines, and when each was written.
  std::vector<std::string> lines;
  std::vector<Nanos> lineTimes;
  std::size_t index = 0;
  const std::size_t afterHide = said.hide.size();
  const std::size_t afterPrompt = afterHide + 6;
  const std::size_t afterView = afterPrompt + said.view.size();
  for (std::size_t i = from; i < events.size(); ++i) {
    if (events[i].ev != "console") continue;
    const std::size_t at = index++;
    if (at < afterHide || (at >= afterPrompt && at < afterView) || at >= afterView + 4) continue;
    lines.push_back(events[i].text("text"));
    lineTimes.push_back(events[i].time);
  }
  ASSERT_EQ(lines.size(), 10u);
  const Nanos viewerRun = Find(events, from, "exec", "tail", kView)->time;
  const Nanos lastRun = Find(events, from, "exec", "tail", kRestore)->time;

  // Prompt 10 s after the narration, viewer 2 s after the prompt, second
  // narration held 10 s before the last run.
  EXPECT_NEAR(static_cast<double>(lineTimes[5] - lineTimes[4]), 10000.0 * kNanosPerMilli, kSmallCost);
  EXPECT_NEAR(static_cast<double>(viewerRun - lineTimes[5]), 2000.0 * kNanosPerMilli, kSmallCost);
  EXPECT_NEAR(static_cast<double>(lastRun - lineTimes[9]), 10000.0 * kNanosPerMilli, kSmallCost);

  // The first screen: narration from row 1 of a blank text screen, the prompt
  // joining it on row 6 ten seconds later.
  const auto* narration = log.firstShowing(0, lines[0]);
  ASSERT_NE(narration, nullptr);
  const auto* prompted = log.firstShowing(5, lines[5]);
  ASSERT_NE(prompted, nullptr);
  for (std::size_t r = 0; r < machine::kTextRows; ++r) {
    EXPECT_EQ(narration->rows[r], r < 5 ? lines[r] : "") << "row " << r + 1;
    EXPECT_EQ(prompted->rows[r], r < 6 ? lines[r] : "") << "row " << r + 1;
  }
  EXPECT_NEAR(static_cast<double>(prompted->time - narration->time), 10000.0 * kNanosPerMilli, kOneRefresh);

  // The second screen, cleared without a mode change, stays to the end, with
  // what the last run said under it.
  const auto* second = log.firstShowing(0, lines[6]);
  ASSERT_NE(second, nullptr);
  EXPECT_LE(second->time, viewerRun + kOneRefresh);
  EXPECT_GE(lastRun - second->time, 10000 * kNanosPerMilli - kOneRefresh);
  EXPECT_EQ(pc.video().biosMode(), machine::kModeText80x25);
  for (int r = 0; r < machine::kTextRows; ++r) {
    const auto row = static_cast<std::size_t>(r);
    const std::string expectedRow =
        row < 4 ? lines[6 + row] : row - 4 < said.restore.size() ? said.restore[row - 4] : std::string();
    EXPECT_EQ(testing::TextRow(pc.video(), r), expectedRow) << "row " << r + 1 << " on return";
    if (row < 4) {
      EXPECT_EQ(second->rows[row], expectedRow);
      EXPECT_EQ(log.screens.back().rows[row], expectedRow) << "row " << r + 1 << " at the end";
    }
  }
  EXPECT_EQ(pc.video().cursorRow(), 4 + static_cast<int>(said.restore.size()));
}

TEST(PictureShow, RenamesRunsAndRenamesBackThroughTheInterpreter) {
  RunDir run;
  testing::TextScreenLog log;
  testing::TestPc pc;
  const std::size_t from = RunPictureShow(pc, log);

  ExpectTheWholeInterlude(pc, log, from, run.interpreter, run.interpreter, run.interpreter);
  // The viewer ran once, as gifs.exe from the current directory, while the
  // data file was renamed; afterwards it is back under its own name, unchanged.
  EXPECT_EQ(run.viewerLog(), "viewer ./gifs.exe orbix.dat:absent\n");
  EXPECT_EQ(ReadFile(run.dir.path() / "orbix.dat"), run.viewer);
  EXPECT_FALSE(fs::exists(run.dir.path() / "gifs.exe"));
}

struct FailureCase {
  const char* name;
  void (*arrange)(RunDir&);
  const char* viewerLog;  // what the viewer (or the program found as gifs.exe) noted
  bool orbixBack;         // orbix.dat is there, unchanged, at the end
  const char* gifsExe;    // what gifs.exe holds at the end (null: absent)
  Said said = {};         // what the interpreter said on the screen after each run
};

constexpr const char* kStale = "#!/bin/sh\nprintf 'stale %s\\n' \"$0\" >> viewer.log\n";

const FailureCase kFailures[] = {
    {"ComspecUnset", [](RunDir& r) { r.comspec.set(std::nullopt); }, "", true, nullptr},
    {"ComspecEmpty", [](RunDir& r) { r.comspec.set(""); }, "", true, nullptr},
    {"ComspecNamesNothing",
     [](RunDir& r) { r.comspec.set((r.dir.path() / "DOS" / "COMMAND").string()); }, "", true, nullptr},
    {"ComspecNamesADirectory", [](RunDir& r) { r.comspec.set(r.dir.path().string()); }, "", true, nullptr},
    {"ComspecNotExecutable", [](RunDir& r) { fs::permissions(r.interpreter, kPlain); }, "", true, nullptr},
    {"ComspecLongerThan255Characters",
     [](RunDir& r) {
       fs::path deep = r.dir.path();
       while (deep.string().size() < 300) deep /= std::string(40, 'd');
       fs::create_directories(deep);
       fs::copy_file(r.interpreter, deep / "COMMAND");
       r.comspec.set((deep / "COMMAND").string());
     },
     "viewer ./gifs.exe orbix.dat:absent\n", true, nullptr},
    {"OrbixDatMissing", [](RunDir& r) { fs::remove(r.dir.path() / "orbix.dat"); }, "", false, nullptr,
     {{"File not found"}, {"Bad command or file name"}, {"File not found"}}},
    {"GifsExeAlreadyThere", [](RunDir& r) { WriteFile(r.dir.path() / "gifs.exe", kStale, kExecutable); },
     "stale ./gifs.exe\n", true, kStale,
     {{"Duplicate file name or file not found"}, {}, {"Duplicate file name or file not found"}}},
    {"ViewerEndsWithAnError", [](RunDir& r) { r.setViewer(FakeViewer("viewer", "exit 3")); },
     "viewer ./gifs.exe orbix.dat:absent\n", true, nullptr},
    {"ViewerIsKilled", [](RunDir& r) { r.setViewer(FakeViewer("viewer", "kill -KILL $$")); },
     "viewer ./gifs.exe orbix.dat:absent\n", true, nullptr},
    {"ViewerIsNotAProgram", [](RunDir& r) { r.setViewer("GIF89a\x01\x02 touch pwned\n"); }, "", true, nullptr,
     {{}, {"Error in EXE file"}, {}}},
    {"ViewerNotExecutable", [](RunDir& r) { r.setViewer(FakeViewer("viewer"), kPlain); }, "", true, nullptr,
     {{}, {"Access denied"}, {}}},
    // A program of someone else's that writes to the console.
    {"ViewerThatTalks", [](RunDir& r) { r.setViewer("#!/bin/sh\necho 'ORBIX 2.1: no pictures found'\n"); }, "", true,
     nullptr, {{}, {"ORBIX 2.1: no pictures found"}, {}}},
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PictureShowFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PictureShowFailure, IsPassedOverAndTheInterludeRunsToItsEnd) {
  const FailureCase& c = GetParam();
  RunDir run;
  c.arrange(run);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string comspec = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";

  testing::TextScreenLog log;
  testing::TestPc pc;
  const std::size_t from = RunPictureShow(pc, log);

  ExpectTheWholeInterlude(pc, log, from, comspec, comspec, comspec, c.said);
  EXPECT_EQ(run.viewerLog(), c.viewerLog);
  if (c.orbixBack)
    EXPECT_EQ(ReadFile(run.dir.path() / "orbix.dat"), run.viewer);
  else
    EXPECT_FALSE(fs::exists(run.dir.path() / "orbix.dat"));
  if (c.gifsExe)
    EXPECT_EQ(ReadFile(run.dir.path() / "gifs.exe"), c.gifsExe);
  else
    EXPECT_FALSE(fs::exists(run.dir.path() / "gifs.exe"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "pwned"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PictureShowFailure, ::testing::ValuesIn(kFailures), testing::ByName());

TEST(PictureShow, LooksTheInterpreterUpAfreshBeforeEachRun) {
  // The interpreter goes away during the first narration: the first rename
  // happened, the viewer and the rename back cannot run; the runtime gives
  // the viewer its name back itself.
  RunDir run;
  testing::TextScreenLog log;
  testing::TestPc pc;
  log.at(pc.machine().now() + 5000 * kNanosPerMilli, [&run] { run.comspec.set(std::nullopt); });
  const std::size_t from = RunPictureShow(pc, log);

  ExpectTheWholeInterlude(pc, log, from, run.interpreter, "", "");
  EXPECT_EQ(run.viewerLog(), "");
  EXPECT_EQ(ReadFile(run.dir.path() / "orbix.dat"), run.viewer);
  EXPECT_FALSE(fs::exists(run.dir.path() / "gifs.exe"));
}

// --- Our command interpreter on its own ---------------------------------------


class Interpreter : public ::testing::TestWithParam<testing::InterpreterCase> {};

TEST_P(Interpreter, BehavesAsTheDosInterpreterDid) {
  const testing::InterpreterCase& c = GetParam();
  testing::ScratchDir dir("command");
  const fs::path interpreter = dir.path() / "COMMAND";
  fs::copy_file(fs::path(AMBER_SOURCE_DIR) / "data" / "command.sh", interpreter);
  fs::permissions(interpreter, kExecutable);
  for (const auto& [name, content] : c.before)
    WriteFile(dir.path() / name, content, name.ends_with(".exe") ? kExecutable : kPlain);

  std::vector<std::string> args{interpreter.string()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const fs::path output = dir.path().parent_path() / (dir.path().filename().string() + ".out");
  const testing::ChildResult result = testing::RunChild(args, output.string());
  const std::string said = ReadFile(output).value_or("");
  fs::remove(output);

  ASSERT_TRUE(result.ran && result.ended);
  if (c.status >= 0)
    EXPECT_EQ(result.exitStatus, c.status) << said;
  else
    EXPECT_GT(result.exitStatus, 0) << said;
  if (c.status == 0 || c.status == 3)
    EXPECT_EQ(said, c.output);
  else
    EXPECT_NE(said.find(c.output), std::string::npos) << said;
  for (const auto& [name, content] : c.after) {
    if (content)
      EXPECT_EQ(ReadFile(dir.path() / name), *content) << name;
    else
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Interpreter, ::testing::ValuesIn(testing::kInterpreterCases), testing::ByName());

// --- Our picture viewer -----------------------------------------------------------

TEST(PictureViewer, EndsAtOnceWithAMessageWhenThereIsNoDisplay) {
  testing::ScratchDir dir("viewer");
  testing::ScopedEnv display{"DISPLAY", std::nullopt};
  testing::ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  testing::ScopedEnv videoDriver{"SDL_VIDEODRIVER", std::nullopt};
  const fs::path viewer = fs::path(AMBER_RUN_DIR) / "orbix.dat";
  ASSERT_TRUE(fs::exists(viewer)) << "build the run-dir target";

  const std::string output = (dir.path() / "said.txt").string();
  const testing::ChildResult result = testing::RunChild({viewer.string()}, output, std::chrono::seconds(30));
  ASSERT_TRUE(result.ran);
  EXPECT_TRUE(result.ended) << "the viewer waited for a key no one could press";
  EXPECT_NE(result.exitStatus, 0);
  EXPECT_NE(ReadFile(output).value_or("").find("no display"), std::string::npos);
}

}  // namespace
}  // namespace amber
