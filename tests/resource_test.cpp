// The steps that open files and start programs give back what they took:
// after each, this process holds exactly the file descriptors it held before
// (the spectrum scene opens its instrument file for each of its sixty notes,
// the picture show runs three commands). One row per step and situation.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/machine/trace.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/spectrum_scene.h"
#include "screens/picture_show.h"
#include "support/case_names.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

// This process's open descriptors and what each refers to.
std::map<int, std::string> OpenDescriptors() {
  std::map<int, std::string> open;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return open;
  const int own = dirfd(dir);
  while (const dirent* d = readdir(dir)) {
    if (d->d_name[0] == '.') continue;
    const int fd = std::atoi(d->d_name);
    if (fd == own) continue;
    char target[4096];
    const ssize_t n = readlinkat(own, d->d_name, target, sizeof target - 1);
    open[fd] = n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?";
  }
  closedir(dir);
  return open;
}

// The instrument file the build makes.
fs::path BuiltInstrument() { return fs::path(AMBER_BINARY_DIR) / "data" / "DOCGUTFZ.SBI"; }

const fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

void InstallInterpreterAndViewer(const fs::path& dir) {
  fs::copy_file(fs::path(AMBER_SOURCE_DIR) / "data" / "command.sh", dir / "COMMAND");
  fs::permissions(dir / "COMMAND", kExecutable);
  std::ofstream(dir / "orbix.dat") << "#!/bin/sh\nexit 0\n";
  fs::permissions(dir / "orbix.dat", kExecutable);
}

struct ResourceCase {
  const char* name;
  void (*arrange)(const fs::path& dir);
  void (*step)();
  const char* event;   // the trace event each use of a resource leaves
  std::size_t uses;    // how many the step makes
};

const ResourceCase kResourceCases[] = {
    {"SpectrumSceneWithItsInstrument",
     [](const fs::path& d) { fs::copy_file(BuiltInstrument(), d / "DOCGUTFZ.SBI"); }, &SpectrumScene, "file",
     60},
    {"SpectrumSceneWithAShortInstrument", [](const fs::path& d) { std::ofstream(d / "DOCGUTFZ.SBI") << "SBI\x1a"; },
     &SpectrumScene, "file", 60},
    {"SpectrumSceneWithoutItsInstrument", [](const fs::path&) {}, &SpectrumScene, "file", 60},
    {"PictureShow", &InstallInterpreterAndViewer, &PictureShow, "exec", 3},
};

void PrintTo(const ResourceCase& c, std::ostream* os) { *os << c.name; }

class GivesBackItsDescriptors : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(GivesBackItsDescriptors, AfterTheStep) {
  const ResourceCase& c = GetParam();
  testing::ScratchDir dir("resources");
  testing::ScopedEnv comspec("COMSPEC", (dir.path() / "COMMAND").string());
  testing::ScopedEnv display("DISPLAY", std::nullopt);
  c.arrange(dir.path());
  testing::TestPc pc;
  pc.startGraphics();

  const auto before = OpenDescriptors();
  ASSERT_FALSE(before.empty());
  c.step();
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(pc.trace().eventsOf(c.event).size(), c.uses) << "the step did not do what the row is about";
}

INSTANTIATE_TEST_SUITE_P(Steps, GivesBackItsDescriptors, ::testing::ValuesIn(kResourceCases), testing::ByName());

}  // namespace
}  // namespace amber
