// The interlude's programs run in the demo's own process, as the web page runs
// them: the interpreter's commands with the outcome data/command.sh has, and
// our viewer showing, refresh for refresh, what it shows run as a child.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "in_page_programs.h"
#include "support/case_names.h"
#include "support/frame_digest.h"
#include "support/interlude_dir.h"
#include "support/interpreter_cases.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::kExecutable;
using testing::kPlain;
using testing::ReadFile;
using testing::WriteFile;

class InPageInterpreter : public ::testing::TestWithParam<testing::InterpreterCase> {};

// Each case runs in a scratch directory of its own: its files are laid out, one command is run
// through the page's runner, and then the console text and the files left behind are compared with
// what the shared case table expects.
TEST_P(InPageInterpreter, DoesWhatOurInterpreterDoes) {
  const testing::InterpreterCase& c = GetParam();
  testing::ScratchDir dir("in-page");
  testing::TestPc pc;
  std::string why;
  ASSERT_TRUE(InstallInPagePrograms(pc.pc().runtime(), dir.path().string(), &why)) << why;
  // The install leaves an orbix.dat in the directory, which the next test renames without writing
  // one. It goes before the case's own files are written, so that it can't stand in for, or clash
  // with, a name the case uses.
  fs::remove(dir.path() / "orbix.dat");
  for (const auto& [name, content] : c.before)
    WriteFile(dir.path() / name, content, name.ends_with(".exe") ? kExecutable : kPlain);

  const std::string interpreter = (dir.path() / "COMMAND").string();
  // The argument list starts with the program's own path, as argv does; the case supplies only
  // what follows it.
  std::vector<std::string> args{interpreter};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const runtime::ChildRunResult run = RunInPageProgram(pc.pc().runtime(), interpreter, args);
  EXPECT_EQ(run.spawnError, 0);
  EXPECT_FALSE(run.stopped);

  std::string said;
  for (const std::string& line : pc.consoleLines()) said += line + "\n";
  // A successful command must print exactly the expected text, while a failing one need only
  // contain it. A case that would start a program ends in the EXE error here instead, so its usual
  // output doesn't apply.
  if (c.runsAProgram)
    EXPECT_EQ(said, "Error in EXE file\n") << "the page runs only its own programs";
  else if (c.status == 0)
    EXPECT_EQ(said, c.output);
  else
    EXPECT_NE(said.find(c.output), std::string::npos) << said;
  // An entry without content is a name that must be gone. symlink_status doesn't follow links, so
  // even a dangling link left under that name fails the check. Contents are not compared for cases
  // that run a program, because here that program never ran to write them.
  for (const auto& [name, content] : c.after) {
    if (!content) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / name))) << name;
    } else if (!c.runsAProgram) {
      EXPECT_EQ(ReadFile(dir.path() / name), *content) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, InPageInterpreter, ::testing::ValuesIn(testing::kInterpreterCases), testing::ByName());

TEST(InPagePrograms, OnlyFilesThatStandForThemStart) {
  testing::ScratchDir dir("in-page");
  testing::TestPc pc;
  std::string why;
  ASSERT_TRUE(InstallInPagePrograms(pc.pc().runtime(), dir.path().string(), &why)) << why;
  WriteFile(dir.path() / "tool", "#!/bin/sh\ntouch pwned\n", kExecutable);
  const std::string tool = (dir.path() / "tool").string();
  EXPECT_EQ(RunInPageProgram(pc.pc().runtime(), tool, {tool}).spawnError, ENOEXEC);
  const std::string missing = (dir.path() / "nothing").string();
  EXPECT_EQ(RunInPageProgram(pc.pc().runtime(), missing, {missing}).spawnError, ENOENT);
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));
  // What Exec runs is now the page's runner: the interpreter file answers.
  EXPECT_EQ(pc.pc().runtime().runProgram((dir.path() / "COMMAND").string(), {"COMMAND", "/C", "ren", "orbix.dat", "x"})
                .spawnError,
            0);
  // A spawn error of 0 says only that the command started; the new name shows that it did the
  // rename.
  EXPECT_TRUE(fs::exists(dir.path() / "x"));
}

// What one interlude showed and what its viewer asked for.
struct Interlude {
  std::vector<testing::FrameSummary> frames;
  std::vector<std::string> requests;  // "op at time"
};

// Only guest events from the index RunPictureShow returns are kept, so earlier trace entries don't
// count.
Interlude Record(testing::TestPc& pc) {
  testing::FrameDigest digest;
  const std::size_t from = testing::RunPictureShow(pc, digest);
  // The digest dies with this call, so the machine must not keep it as its front end.
  pc.machine().setFrontEnd(nullptr);
  Interlude seen;
  seen.frames = digest.frames;
  const auto& events = pc.trace().events();
  for (std::size_t i = from; i < events.size(); ++i)
    if (events[i].ev == "guest") seen.requests.push_back(events[i].text("op") + " at " + std::to_string(events[i].time));
  return seen;
}

TEST(InPagePrograms, TheInterludeShowsWhatOurViewerShowsRunAsAChild) {
  if (!fs::exists(fs::path(AMBER_RUN_DIR) / "orbix.dat")) GTEST_SKIP() << "build the run-dir target";
  Interlude asChild;
  {
    // The inner scope ends the first PC and its run directory before the second pair is made.
    testing::RunDir run;
    testing::UseRealViewer(run);
    testing::TestPc pc;
    asChild = Record(pc);
  }
  testing::RunDir run;  // COMSPEC names its COMMAND, which the page's programs replace
  testing::TestPc pc;
  std::string why;
  ASSERT_TRUE(InstallInPagePrograms(pc.pc().runtime(), run.dir.path().string(), &why)) << why;
  const Interlude inPage = Record(pc);

  // Without this floor, two runs whose viewer never spoke would compare equal.
  ASSERT_GE(asChild.requests.size(), 40u) << "the viewer ran as a child";
  EXPECT_EQ(inPage.requests, asChild.requests);
  // The loop indexes both lists with one counter, so a difference in length has to stop the test
  // here.
  ASSERT_EQ(inPage.frames.size(), asChild.frames.size());
  for (std::size_t i = 0; i < inPage.frames.size(); ++i) {
    EXPECT_EQ(inPage.frames[i].time, asChild.frames[i].time) << "refresh " << i;
    EXPECT_EQ(inPage.frames[i].biosMode, asChild.frames[i].biosMode) << "refresh " << i;
    // The first differing picture ends the test, rather than failing again at every later refresh.
    ASSERT_EQ(inPage.frames[i].hash, asChild.frames[i].hash) << "refresh " << i << " at " << inPage.frames[i].time;
  }
  // The viewer has its own name back.
  EXPECT_TRUE(fs::exists(run.dir.path() / "orbix.dat"));
  EXPECT_FALSE(fs::exists(run.dir.path() / "gifs.exe"));
}

}  // namespace
}  // namespace amber
