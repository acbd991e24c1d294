// Screenshots take their names only when the run's outputs are committed:
// thrown away instead, they leave the files that had those names as they
// were, and nothing else. (Which refresh each one shows: frame_consumers_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/outputs/screenshots.h"
#include "platform/machine/machine.h"
#include "platform/machine/video_mode.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::kNanosPerMilli;

TEST(Screenshots, ThrownAwayTheyLeaveTheEarlierFilesAndNoOthers) {
  testing::ScratchDir dir("screenshots");
  { std::ofstream("kept.png") << "earlier"; }
  testing::TestPc t;
  machine::Machine& m = t.machine();
  host::ScreenshotOutput shots({{100 * kNanosPerMilli, "kept.png"}, {200 * kNanosPerMilli, "new.png"}});
  m.setFrontEnd(&shots);
  m.setVideoMode(machine::kMode640x480x16);
  m.advance(300 * kNanosPerMilli);
  shots.finish(m);
  m.setFrontEnd(nullptr);
  std::vector<std::string> pending;
  shots.pendingPaths(pending);
  EXPECT_EQ(pending, (std::vector<std::string>{"kept.png", "new.png"}));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3) << "two scratch files and kept.png";
  shots.discard();
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  std::ifstream in("kept.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
}

}  // namespace
}  // namespace amber
