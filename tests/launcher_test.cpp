// The installed launcher, which fills a run directory of the user's own and
// starts the program there. A run stopped during the interlude leaves the
// picture viewer there under its other name, gifs.exe: the launcher clears
// that copy away, but a gifs.exe of anyone else's it leaves alone, and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/child_process.h"
#include "support/private_display.h"
#include "support/scratch_dir.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

struct GifsCase {
  const char* name;
  bool viewersCopy;   // gifs.exe is a copy of the installed viewer (else someone's own program)
  bool staysThere;    // gifs.exe is still there afterwards
  const char* said;   // on standard error, or null
};

const GifsCase kGifsCases[] = {
    {"TheViewerLeftByAStoppedRun", true, false, nullptr},
    {"SomeoneElsesProgram", false, true, "is not the picture viewer; it is left as it is"},
};

void PrintTo(const GifsCase& c, std::ostream* os) { *os << c.name; }

class LauncherGifsExe : public ::testing::TestWithParam<GifsCase> {};

TEST_P(LauncherGifsExe, OnlyTheViewersOwnCopyIsCleared) {
  const GifsCase& c = GetParam();
  testing::ScratchDir dir("launcher");
  const fs::path prefix = dir.path() / "prefix";
  const auto cmake = testing::ProgramOnPath("cmake");
  if (!cmake) GTEST_SKIP() << "cmake is not on the PATH to install with";
  const testing::ChildResult installed = testing::RunChild(
      {*cmake, "--install", AMBER_BINARY_DIR, "--prefix", prefix.string()}, (dir.path() / "install.txt").string());
  ASSERT_EQ(installed.exitStatus, 0) << testing::FileBytes(dir.path() / "install.txt");
  const fs::path launcher = prefix / "bin" / "amber-horizon";
  ASSERT_TRUE(fs::exists(launcher));

  testing::ScopedEnv dataHome("XDG_DATA_HOME", (dir.path() / "data").string());
  const fs::path runDir = dir.path() / "data" / "amber-horizon" / "run";
  fs::create_directories(runDir);
  const fs::path installedViewer = prefix / "libexec" / "amber-horizon" / "orbix.dat";
  ASSERT_TRUE(fs::exists(installedViewer)) << "install the viewer with the program";
  const std::string theirs = "#!/bin/sh\necho someone else's program\n";
  if (c.viewersCopy)
    fs::copy_file(installedViewer, runDir / "gifs.exe");
  else
    std::ofstream(runDir / "gifs.exe") << theirs;

  const std::string output = (dir.path() / "said.txt").string();
  const testing::ChildResult result = testing::RunChild({launcher.string(), "--version"}, output);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << testing::FileBytes(output);
  EXPECT_EQ(fs::exists(runDir / "gifs.exe"), c.staysThere);
  if (c.staysThere) {
    EXPECT_EQ(testing::FileBytes(runDir / "gifs.exe"), theirs);
  }
  if (c.said) {
    EXPECT_NE(testing::FileBytes(output).find(c.said), std::string::npos) << testing::FileBytes(output);
  } else {
    EXPECT_EQ(testing::FileBytes(output).find("gifs.exe"), std::string::npos) << testing::FileBytes(output);
  }
  EXPECT_EQ(testing::FileBytes(runDir / "orbix.dat"), testing::FileBytes(installedViewer)) << "the viewer is in place under its own name";
}

INSTANTIATE_TEST_SUITE_P(Cases, LauncherGifsExe, ::testing::ValuesIn(kGifsCases), testing::ByName());

}  // namespace
}  // namespace amber
