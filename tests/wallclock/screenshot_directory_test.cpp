// F12 in the window of the installed demo, which runs from a directory of
// its own: the picture is saved in the directory the command was typed in,
// and the line that says so gives its full path.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/inherited_file.h"
// GCC 12 warns (-Wrestrict, wrongly) of the server's lock file name the
// display puts together, when it inlines that here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include "support/private_display.h"
#pragma GCC diagnostic pop
#include "support/scratch_dir.h"
#include "support/watched_child.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

class InstalledWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::kSanitized) GTEST_SKIP() << "a window run is left to valgrind in a sanitizer build";
    if (!testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    display_.emplace();
  }
  std::optional<testing::PrivateDisplay> display_;
};

TEST_F(InstalledWindow, F12SavesWhereTheCommandWasTyped) {
  ASSERT_TRUE(display_->running()) << "Xvfb did not start";
  const auto cmake = testing::ProgramOnPath("cmake");
  if (!cmake) GTEST_SKIP() << "cmake is not on the PATH to install with";
  testing::ScratchDir dir("f12-where");
  const fs::path prefix = dir.path() / "prefix";
  const testing::ChildResult installed = testing::RunChild(
      {*cmake, "--install", AMBER_BINARY_DIR, "--prefix", prefix.string()}, (dir.path() / "install.txt").string());
  ASSERT_EQ(installed.exitStatus, 0) << testing::FileBytes(dir.path() / "install.txt");

  testing::ScopedEnv dataHome("XDG_DATA_HOME", (dir.path() / "data").string());
  testing::ScopedEnv videoDriver("SDL_VIDEODRIVER", std::nullopt);
  testing::ScopedEnv audioDriver("SDL_AUDIODRIVER", "dummy");
  fs::create_directories(dir.path() / "user");
  const fs::path userDir = fs::canonical(dir.path() / "user");
  const testing::InheritedFile trace((dir.path() / "trace.jsonl").string());
  const std::string output = (dir.path() / "said.txt").string();

  fs::current_path(userDir);
  testing::WatchedChild child({(prefix / "bin" / "amber-horizon").string(), "--seed", "1", "--no-sound", "--scale", "1",
                               "--from", "FirstTextScreen", "--to", "FirstTextScreen", "--trace", trace.name()},
                              output);
  fs::current_path(dir.path());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitUntil([&] { return testing::TraceLinesWith(trace.path(), {"\"ev\":\"present\""}) >= 1; },
                              std::chrono::seconds(60)))
      << testing::FileBytes(output);
  const std::string helperOutput = (dir.path() / "helper.txt").string();
  ASSERT_EQ(testing::RunChild({testing::X11Helper(), "key", std::to_string(child.pid()), "F12"}, helperOutput,
                              std::chrono::seconds(20))
                .exitStatus,
            0)
      << testing::FileBytes(helperOutput);
  ASSERT_TRUE(child.waitUntil([&] { return testing::TraceLinesWith(trace.path(), {"\"ev\":\"screenshot\""}) >= 1; }))
      << testing::FileBytes(output);
  kill(child.pid(), SIGTERM);
  ASSERT_TRUE(child.waitForEnd(std::chrono::seconds(30)).ended);

  const fs::path shot = userDir / "amber-horizon-0001.png";
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_FALSE(fs::exists(dir.path() / "data" / "amber-horizon" / "run" / "amber-horizon-0001.png"));
  // Put together piece by piece: GCC 12 warns (-Wrestrict, wrongly) of a
  // literal put in front of a temporary string.
  std::string said = "Saved ";
  said += shot.string();
  said += '\n';
  EXPECT_NE(testing::FileBytes(output).find(said), std::string::npos) << testing::FileBytes(output);
}

}  // namespace
}  // namespace amber
