// Both ways of starting the demo from its run directory, the installed
// launcher and scripts/play.sh, take the file names given to the output
// options from the directory the command was typed in, and tell the program
// that directory, where the window saves its screenshots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/window/start_directory.h"
#include "support/case_names.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/private_display.h"
#include "support/scratch_dir.h"
#include "support/text_lines.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

TEST(UserStartDirectory, TheNamedDirectoryWhenItIsOneElseTheCurrentOne) {
  testing::ScratchDir dir("start-dir");
  fs::create_directory(dir.path() / "shots");
  std::ofstream(dir.path() / "file") << "not a directory";
  const std::string here = fs::current_path().string();
  struct Case {
    std::optional<std::string> named;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, here},
      {(dir.path() / "shots").string(), (dir.path() / "shots").string()},
      {(dir.path() / "shots" / ".." / "shots").string(), (dir.path() / "shots").string()},
      {"shots", here},                                   // relative: not what a launcher gives
      {(dir.path() / "file").string(), here},            // not a directory
      {(dir.path() / "missing").string(), here},
      {"", here},
  };
  for (const Case& c : cases) {
    testing::ScopedEnv env("AMBER_START_DIR", c.named);
    EXPECT_EQ(host::UserStartDirectory(), c.expected) << c.named.value_or("(unset)");
  }
}

// A program in the real one's place that writes down where it was started,
// the directory it was told, and its arguments, a line each.
const char* const kFakeProgram =
    "#!/bin/sh\n"
    "{ pwd -P; printf '%s\\n' \"${AMBER_START_DIR-(unset)}\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }"
    " > \"$AMBER_FAKE_REPORT\"\n";

void WriteScript(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  fs::remove(path);
  std::ofstream(path) << text;
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

using testing::Lines;

// Arguments as typed, and as the program must get them ("{}/" stands for the
// directory the command was typed in).
struct ArgumentCase {
  const char* name;
  std::vector<std::string> typed;
  std::vector<std::string> given;
};

const ArgumentCase kArgumentCases[] = {
    {"EveryOutputOptionSeparate",
     {"--headless", "--wav", "out.wav", "--record", "sub/r.mp4", "--trace", "t.jsonl", "--opl-capture", "c.dro",
      "--screenshot-at", "20000:shot.png"},
     {"--headless", "--wav", "{}/out.wav", "--record", "{}/sub/r.mp4", "--trace", "{}/t.jsonl", "--opl-capture",
      "{}/c.dro", "--screenshot-at", "20000:{}/shot.png"}},
    {"EveryOutputOptionJoined",
     {"--wav=out.wav", "--record=r.mkv", "--trace=t.jsonl", "--opl-capture=c.vgm", "--screenshot-at=20000:a b.png"},
     {"--wav={}/out.wav", "--record={}/r.mkv", "--trace={}/t.jsonl", "--opl-capture={}/c.vgm",
      "--screenshot-at=20000:{}/a b.png"}},
    {"AbsoluteNamesAndOtherOptionsAsTheyAre",
     {"--wav", "/dev/null", "--seed", "7", "--from", "SpectrumScene", "--screenshot-at=100:/tmp/x.png", "name.wav"},
     {"--wav", "/dev/null", "--seed", "7", "--from", "SpectrumScene", "--screenshot-at=100:/tmp/x.png", "name.wav"}},
    {"EmptyOrMissingValuesLeftForTheProgramToRefuse",
     {"--trace", "", "--screenshot-at", "500", "--wav"},
     {"--trace", "", "--screenshot-at", "500", "--wav"}},
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Given(const ArgumentCase& c, const std::string& userDir) {
  std::vector<std::string> given;
  for (std::string a : c.given) {
    if (const auto at = a.find("{}"); at != std::string::npos) a.replace(at, 2, userDir);
    given.push_back(a);
  }
  return given;
}

// What the fake program wrote down: where it ran, what it was told, its arguments.
struct Report {
  std::string ranIn;
  std::string startDir;
  std::vector<std::string> args;
};

Report ReadReport(const fs::path& file) {
  std::vector<std::string> lines = Lines(testing::FileBytes(file));
  Report r;
  if (lines.size() < 2) return r;
  r.ranIn = lines[0];
  r.startDir = lines[1];
  r.args.assign(lines.begin() + 2, lines.end());
  return r;
}

class LauncherArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(LauncherArguments, OutputNamesAreTheUsersAndSoIsTheStartDirectory) {
  const ArgumentCase& c = GetParam();
  testing::ScratchDir dir("launcher-args");
  const auto cmake = testing::ProgramOnPath("cmake");
  if (!cmake) GTEST_SKIP() << "cmake is not on the PATH to install with";
  const fs::path prefix = dir.path() / "prefix";
  const testing::ChildResult installed = testing::RunChild(
      {*cmake, "--install", AMBER_BINARY_DIR, "--prefix", prefix.string()}, (dir.path() / "install.txt").string());
  ASSERT_EQ(installed.exitStatus, 0) << testing::FileBytes(dir.path() / "install.txt");
  WriteScript(prefix / "libexec" / "amber-horizon" / "amber-horizon", kFakeProgram);

  fs::create_directories(dir.path() / "home");
  fs::create_directories(dir.path() / "user" / "sub");
  testing::ScopedEnv home("HOME", (dir.path() / "home").string());
  testing::ScopedEnv report("AMBER_FAKE_REPORT", (dir.path() / "report.txt").string());
  // A relative XDG_DATA_HOME is not one, as the XDG rules say: the run
  // directory stays under HOME, not under where the command was typed.
  for (const std::string& dataHome : {std::string("relative/data"), (dir.path() / "data").string()}) {
    SCOPED_TRACE(dataHome);
    testing::ScopedEnv xdg("XDG_DATA_HOME", dataHome);
    const fs::path userDir = fs::canonical(dir.path() / "user");
    fs::current_path(userDir);
    std::vector<std::string> args = {(prefix / "bin" / "amber-horizon").string()};
    args.insert(args.end(), c.typed.begin(), c.typed.end());
    const testing::ChildResult ran = testing::RunChild(args, (dir.path() / "said.txt").string());
    fs::current_path(dir.path());
    ASSERT_EQ(ran.exitStatus, 0) << testing::FileBytes(dir.path() / "said.txt");
    const Report r = ReadReport(dir.path() / "report.txt");
    const fs::path runDir = dataHome.front() == '/' ? fs::path(dataHome) / "amber-horizon" / "run"
                                                    : dir.path() / "home" / ".local" / "share" / "amber-horizon" / "run";
    EXPECT_EQ(r.ranIn, fs::canonical(runDir).string());
    EXPECT_FALSE(fs::exists(userDir / "relative")) << "a run directory under the user's directory";
    EXPECT_EQ(r.startDir, userDir.string());
    EXPECT_EQ(r.args, Given(c, userDir.string()));
    fs::remove(dir.path() / "report.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LauncherArguments, ::testing::ValuesIn(kArgumentCases), testing::ByName());

// scripts/play.sh, in a copy of the source tree's scripts with a build step
// that only writes down what it was asked to build, and the fake program in
// the run directory.
class PlayScriptArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(PlayScriptArguments, OutputNamesAreTheUsersAndOnlyWhatPlayingNeedsIsBuilt) {
  const ArgumentCase& c = GetParam();
  testing::ScratchDir dir("play-args");
  const fs::path tree = dir.path() / "tree";
  const fs::path source(AMBER_SOURCE_DIR);
  fs::create_directories(tree / "scripts");
  fs::create_directories(tree / "cmake");
  fs::copy_file(source / "scripts" / "play.sh", tree / "scripts" / "play.sh");
  fs::copy_file(source / "cmake" / "output_paths.sh", tree / "cmake" / "output_paths.sh");
  WriteScript(tree / "scripts" / "build.sh",
              "#!/bin/sh\nprintf '%s\\n' \"${BUILD_DIR-}\" \"$@\" > \"$AMBER_FAKE_BUILD\"\n");
  WriteScript(tree / "build" / "run" / "amber-horizon", kFakeProgram);
  fs::create_directories(dir.path() / "user" / "sub");
  testing::ScopedEnv report("AMBER_FAKE_REPORT", (dir.path() / "report.txt").string());
  testing::ScopedEnv build("AMBER_FAKE_BUILD", (dir.path() / "build.txt").string());
  testing::ScopedEnv display("DISPLAY", ":0");  // a window run: the arguments go through as they are
  WriteScript(tree / "other-build" / "run" / "amber-horizon", kFakeProgram);

  // The build directory as the default, and named by an absolute path.
  for (const std::string& buildDir : {std::string(), (tree / "other-build").string()}) {
    SCOPED_TRACE(buildDir);
    testing::ScopedEnv buildDirEnv("BUILD_DIR", buildDir.empty() ? std::nullopt : std::optional(buildDir));
    const fs::path userDir = fs::canonical(dir.path() / "user");
    fs::current_path(userDir);
    std::vector<std::string> args = {(tree / "scripts" / "play.sh").string()};
    args.insert(args.end(), c.typed.begin(), c.typed.end());
    const testing::ChildResult ran = testing::RunChild(args, (dir.path() / "said.txt").string());
    fs::current_path(dir.path());
    ASSERT_EQ(ran.exitStatus, 0) << testing::FileBytes(dir.path() / "said.txt");
    EXPECT_EQ(Lines(testing::FileBytes(dir.path() / "build.txt")), (std::vector<std::string>{buildDir, "run-dir"}))
        << "the run directory's target builds the program, its viewer, interpreter and data";
    const Report r = ReadReport(dir.path() / "report.txt");
    EXPECT_EQ(r.ranIn, fs::canonical(tree / (buildDir.empty() ? "build" : "other-build") / "run").string());
    EXPECT_EQ(r.startDir, userDir.string());
    EXPECT_EQ(r.args, Given(c, userDir.string()));
    fs::remove(dir.path() / "report.txt");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayScriptArguments, ::testing::ValuesIn(kArgumentCases), testing::ByName());

}  // namespace
}  // namespace amber
