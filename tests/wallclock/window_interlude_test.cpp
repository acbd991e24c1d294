// The interlude in the demo's window on a private X server: the viewer's
// pictures appear in the demo's own window (no window of its own), one key
// ends the show and the demo goes on, closing the window during the show
// ends the run with 255 and the viewer's name back; and a headless recording
// on a desktop never maps a window at all.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/inherited_file.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"
#include "support/watched_child.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;
using testing::TraceLinesWith;

// The X server's map events while it lives, through our helper.
class MapWatch {
 public:
  explicit MapWatch(const std::string& output) : output_(output) {
    child_.emplace(std::vector<std::string>{testing::X11Helper(), "watch"}, output_);
  }
  bool ready() { return child_->waitUntil([&] { return testing::FileBytes(output_).find("watching") != std::string::npos; }); }
  pid_t pid() const { return child_->pid(); }
  // The process ids of the windows mapped so far.
  std::vector<long> mappedOwners() const {
    std::vector<long> owners;
    std::istringstream in(testing::FileBytes(output_));
    std::string word, window;
    long pid = 0;
    while (in >> word) {
      if (word != "mapped") continue;
      in >> window >> word >> pid;
      owners.push_back(pid);
    }
    return owners;
  }

 private:
  std::string output_;
  std::optional<testing::WatchedChild> child_;
};

int Helper(const std::vector<std::string>& args, const std::string& output) {
  std::vector<std::string> all = {testing::X11Helper()};
  all.insert(all.end(), args.begin(), args.end());
  return testing::RunChild(all, output, std::chrono::seconds(20)).exitStatus;
}

// How many different colours a PNG holds.
std::size_t ColoursIn(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return 0;
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    colours.insert(static_cast<std::uint32_t>(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]));
  return colours.size();
}

class WindowInterlude : public ::testing::Test {
 protected:
  void SetUp() override {
    AMBER_SKIP_UNDER_SANITIZERS();
    if (!testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    display_.emplace();
    ASSERT_TRUE(display_->running()) << "Xvfb did not start";
    run_.emplace("window-interlude");
    // Watched while the run goes on, and kept whatever its end: written straight.
    traceFile_.emplace(trace());
    watch_.emplace(run_->path().string() + ".maps");
    ASSERT_TRUE(watch_->ready());
  }
  void TearDown() override { fs::remove(run_ ? run_->path().string() + ".maps" : std::string()); }

  std::unique_ptr<testing::WatchedChild> startWindowed() {
    return std::make_unique<testing::WatchedChild>(
        std::vector<std::string>{run_->program(), "--seed", "1", "--no-sound", "--scale", "1", "--from",
                                 "PictureShow", "--to", "PictureShow", "--trace", traceFile_->name()},
        run_->outputFile());
  }
  std::string trace() const { return run_->file("trace.jsonl"); }
  std::string helperOutput() const { return run_->path().string() + ".helper"; }

  testing::ScopedEnv videoDriver_{"SDL_VIDEODRIVER", std::nullopt};
  testing::ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  std::optional<testing::PrivateDisplay> display_;
  std::optional<RunDirCopy> run_;
  std::optional<testing::InheritedFile> traceFile_;
  std::optional<MapWatch> watch_;
};

TEST_F(WindowInterlude, ShowsThePicturesInTheDemosWindowAndOneKeyReturnsToTheDemo) {
  auto child = startWindowed();
  ASSERT_TRUE(child->started());
  // The first picture is up and faded in (a black DAC, then sixteen steps):
  // look at the window's picture (F12 saves it).
  ASSERT_TRUE(child->waitUntil([&] { return TraceLinesWith(trace(), {"\"ev\":\"guest\"", "\"op\":\"dac\""}) >= 17; },
                               std::chrono::seconds(90)))
      << run_->output();
  ASSERT_EQ(Helper({"key", std::to_string(child->pid()), "F12"}, helperOutput()), 0) << testing::FileBytes(helperOutput());
  // Saved once the trace says so.
  ASSERT_TRUE(child->waitUntil([&] { return TraceLinesWith(trace(), {"\"ev\":\"screenshot\""}) >= 1; }))
      << run_->output();
  const std::string shot = run_->file("amber-horizon-0001.png");
  EXPECT_GT(ColoursIn(shot), 64u) << "the window shows a picture of the viewer's, not the text screen";

  // One key, and the show is over.
  ASSERT_EQ(Helper({"key", std::to_string(child->pid()), "space"}, helperOutput()), 0) << testing::FileBytes(helperOutput());
  ASSERT_TRUE(child->waitUntil([&] { return TraceLinesWith(trace(), {"\"op\":\"hold\"", "\"end\":\"key\""}) >= 1; }))
      << run_->output();
  const auto result = child->waitForEnd(std::chrono::seconds(60));
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << run_->output();

  const auto lines = run_->trace("trace.jsonl");
  int puts = 0;
  bool narrationAfter = false;
  for (const auto& l : lines) {
    puts += l["ev"] == "guest" && l["op"] == "put";
    narrationAfter = narrationAfter || (l["ev"] == "console" && l["text"].rfind("Hope you liked", 0) == 0);
  }
  EXPECT_LT(puts, 7) << "the key ended the show before its last picture";
  EXPECT_TRUE(narrationAfter) << "the demo went on";
  EXPECT_TRUE(fs::exists(run_->path() / "orbix.dat"));
  EXPECT_FALSE(fs::exists(run_->path() / "gifs.exe"));
  // The only window ever mapped was the demo's own.
  const auto owners = watch_->mappedOwners();
  EXPECT_FALSE(owners.empty());
  for (const long pid : owners) EXPECT_EQ(pid, child->pid()) << "a window of someone else's was mapped";
}

TEST_F(WindowInterlude, ClosingTheWindowDuringThePicturesEndsTheRunWithTheViewersNameBack) {
  auto child = startWindowed();
  ASSERT_TRUE(child->started());
  ASSERT_TRUE(child->waitUntil([&] { return TraceLinesWith(trace(), {"\"op\":\"put\""}) >= 1; }, std::chrono::seconds(90)))
      << run_->output();
  ASSERT_EQ(Helper({"close", std::to_string(child->pid())}, helperOutput()), 0) << testing::FileBytes(helperOutput());
  const auto result = child->waitForEnd(std::chrono::seconds(60));
  ASSERT_TRUE(result.ended);
  EXPECT_FALSE(result.signalled);
  EXPECT_EQ(result.exitStatus, 255) << run_->output();
  EXPECT_TRUE(fs::exists(run_->path() / "orbix.dat")) << "the viewer has its name back";
  EXPECT_FALSE(fs::exists(run_->path() / "gifs.exe"));
  std::vector<pid_t> left = testing::ProcessesWorkingIn(run_->path().string());
  std::erase(left, watch_->pid());
  EXPECT_EQ(left, std::vector<pid_t>{}) << "nothing the interlude ran is left";
}

TEST_F(WindowInterlude, AHeadlessRecordingOnADesktopMapsNoWindow) {
  ASSERT_TRUE(display_->running());
  ASSERT_NE(std::getenv("DISPLAY"), nullptr);
  const auto result = run_->run({"--headless", "--quiet", "--seed", "1", "--from", "PictureShow", "--to",
                                 "PictureShow", "--record", run_->file("interlude.mkv"), "--trace", trace()},
                                std::chrono::seconds(300));
  ASSERT_TRUE(result.ended) << "the run waited for something";
  EXPECT_EQ(result.exitStatus, 0) << run_->output();
  EXPECT_TRUE(fs::exists(run_->path() / "interlude.mkv"));
  EXPECT_EQ(TraceLinesWith(trace(), {"\"op\":\"put\""}), 7u) << "the viewer showed its pictures in the recording";
  EXPECT_EQ(watch_->mappedOwners(), std::vector<long>{}) << "no window was ever mapped";
}

}  // namespace
}  // namespace amber
