// The viewer's own name, whatever becomes of the interpreter: the runtime's
// rename service, and the interlude giving the viewer its name back itself
// where the interpreter's rename back did not, only when this run's first
// rename took the name, never over a file that bears it meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/runtime/runtime.h"
#include "support/case_names.h"
#include "support/interlude_dir.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"
#include "support/text_screen_log.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::kNanosPerMilli;
using testing::kExecutable;
using testing::kPlain;
using testing::ReadFile;
using testing::RunDir;
using testing::WriteFile;

struct RenameCase {
  const char* name;
  bool oldThere, newThere, oldIsDirectory;
  int result;
  bool renamed;
};

const RenameCase kRenames[] = {
    {"Renames", true, false, false, 0, true},
    {"MissingFile", false, false, false, 2, false},
    {"NeverOverAFileOfThatName", true, true, false, 80, false},
    {"NotADirectory", true, false, true, 2, false},
};

void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class RenameService : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameService, RenamesAsDosDoesAndRefusesATakenName) {
  const RenameCase& c = GetParam();
  testing::ScratchDir dir("rename");
  if (c.oldIsDirectory)
    fs::create_directory(dir.path() / "old");
  else if (c.oldThere)
    WriteFile(dir.path() / "old", "OLD", kPlain);
  if (c.newThere) WriteFile(dir.path() / "new", "NEW", kPlain);
  testing::TestPc pc;

  EXPECT_EQ(RenameFile("old", "new"), c.result);
  EXPECT_EQ(FileExists("new"), c.renamed || c.newThere);
  if (c.renamed) {
    EXPECT_EQ(ReadFile(dir.path() / "new"), "OLD");
  }
  if (c.newThere) {
    EXPECT_EQ(ReadFile(dir.path() / "new"), "NEW") << "left as it was";
  }
  if (c.oldThere && !c.renamed) {
    EXPECT_TRUE(FileExists("old"));
  }
  const auto events = pc.trace().eventsOf("rename");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].integer("result"), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenameService, ::testing::ValuesIn(kRenames), testing::ByName());

// What happens to the run directory during the first narration, after the
// first rename: the interpreter can then no longer rename the viewer back.
struct LastRenameCase {
  const char* name;
  void (*meanwhile)(RunDir&);
  bool before;           // the name the viewer is given was taken before the interlude
  bool nameBack;         // orbix.dat holds the viewer at the end
  const char* gifsExe;   // what gifs.exe holds at the end ("viewer": the viewer; null: absent)
  const char* problem;   // what standard error says (null: nothing)
  bool noViewer = false; // orbix.dat is missing before the interlude: the first rename fails
};

const LastRenameCase kLastRenames[] = {
    {"InterpreterGone", [](RunDir& r) { r.comspec.set(std::nullopt); }, false, true, nullptr, nullptr},
    {"InterpreterCannotFork",
     [](RunDir& r) {
       WriteFile(r.dir.path() / "BROKEN", "#!/bin/sh\necho 'COMMAND: Cannot fork'\nexit 2\n", kExecutable);
       r.comspec.set((r.dir.path() / "BROKEN").string());
     },
     false, true, nullptr, nullptr},
    {"NameTakenMeanwhile", [](RunDir& r) { WriteFile(r.dir.path() / "orbix.dat", "someone's", kPlain); }, false,
     false, "viewer", "could not be renamed back to orbix.dat (Duplicate file name)"},
    {"NotThisRunsToGiveBack", [](RunDir& r) { r.comspec.set(std::nullopt); }, true, true, "stale", nullptr},
    {"NotAfterAFailedFirstRename",
     [](RunDir& r) {
       WriteFile(r.dir.path() / "gifs.exe", "someone's", kPlain);
       r.comspec.set(std::nullopt);
     },
     false, false, "someone's", nullptr, true},
};

void PrintTo(const LastRenameCase& c, std::ostream* os) { *os << c.name; }

class ViewerNameBack : public ::testing::TestWithParam<LastRenameCase> {};

TEST_P(ViewerNameBack, IsGivenByTheRuntimeWhereTheInterpreterCouldNot) {
  const LastRenameCase& c = GetParam();
  RunDir run;
  if (c.before) WriteFile(run.dir.path() / "gifs.exe", "stale", kExecutable);
  if (c.noViewer) fs::remove(run.dir.path() / "orbix.dat");
  testing::TextScreenLog log;
  testing::TestPc pc;
  log.at(pc.machine().now() + 5000 * kNanosPerMilli, [&run, &c] { c.meanwhile(run); });
  ::testing::internal::CaptureStderr();
  testing::RunPictureShow(pc, log);
  const std::string said = ::testing::internal::GetCapturedStderr();

  if (c.nameBack)
    EXPECT_EQ(ReadFile(run.dir.path() / "orbix.dat"), run.viewer);
  else
    EXPECT_NE(ReadFile(run.dir.path() / "orbix.dat"), run.viewer);
  if (c.gifsExe == nullptr)
    EXPECT_FALSE(fs::exists(run.dir.path() / "gifs.exe"));
  else
    EXPECT_EQ(ReadFile(run.dir.path() / "gifs.exe"), std::string(c.gifsExe) == "viewer" ? run.viewer : c.gifsExe);
  if (c.problem == nullptr)
    EXPECT_EQ(said, "");
  else
    EXPECT_NE(said.find(c.problem), std::string::npos) << said;
  if (c.before || c.noViewer) {
    EXPECT_TRUE(pc.trace().eventsOf("rename").empty()) << "a name it did not take is not its to give back";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerNameBack, ::testing::ValuesIn(kLastRenames), testing::ByName());

}  // namespace
}  // namespace amber
