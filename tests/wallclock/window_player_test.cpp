// The player in the program's window on a private X server, driven as a
// person would: keys pause, step a refresh either way, seek and jump; a click
// on the timeline seeks; the overlay is in the window and never in the F12
// picture; with files being written, seeking is off and pause still works.
// The window's title says the step and, paused, the moment on display, which
// is what the tests wait on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/common/frame_to_rgb.h"
#include "support/file_bytes.h"
#include "support/media_probe.h"
#include "support/png_file.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"
#include "support/watched_child.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using host::RgbImage;
using testing::RunDirCopy;

// What the X server shows in a window, read from our helper's PPM.
RgbImage ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, depth = 0;
  in >> magic >> width >> height >> depth;
  in.get();
  RgbImage image;
  if (magic != "P6" || depth != 255 || width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()), static_cast<std::streamsize>(image.rgb.size()));
  return in ? image : RgbImage{};
}

// The milliseconds of "paused at M:SS.mmm" in a title; nothing while playing.
std::optional<long long> PausedAt(const std::string& title) {
  const std::size_t at = title.find("paused at ");
  if (at == std::string::npos) return std::nullopt;
  int minutes = 0, seconds = 0, millis = 0;
  if (std::sscanf(title.c_str() + at + 10, "%d:%d.%d", &minutes, &seconds, &millis) != 3) return std::nullopt;
  return (minutes * 60LL + seconds) * 1000 + millis;
}

constexpr long long kRefreshMs = 17;  // a 640x480 refresh is 16.68 ms

class WindowPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    AMBER_SKIP_UNDER_SANITIZERS();
    if (!testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    display_.emplace();
    ASSERT_TRUE(display_->running()) << "Xvfb did not start";
    run_.emplace("window-player");
  }

  void start(std::vector<std::string> extra = {}, const std::string& to = "ModemAdvert") {
    std::vector<std::string> args = {run_->program(), "--seed", "7", "--no-sound", "--scale", "1",
                                     "--from", "SpectrumScene", "--to", to};
    args.insert(args.end(), extra.begin(), extra.end());
    child_ = std::make_unique<testing::WatchedChild>(args, run_->outputFile());
    ASSERT_TRUE(child_->started());
    ASSERT_TRUE(waitForTitle([](const std::string& t) { return t.find("SpectrumScene") != std::string::npos; },
                             std::chrono::seconds(60)))
        << "the window never showed the spectrum scene: " << title() << "\n" << run_->output();
  }
  void TearDown() override {
    if (child_ && testing::ProcessRunning(child_->pid())) {
      helper({"close", std::to_string(child_->pid())});
      child_->waitForEnd(std::chrono::seconds(30));
    }
  }

  int helper(const std::vector<std::string>& args) {
    std::vector<std::string> all = {testing::X11Helper()};
    all.insert(all.end(), args.begin(), args.end());
    return testing::RunChild(all, helperOutput(), std::chrono::seconds(20)).exitStatus;
  }
  std::string helperOutput() const { return run_->path().string() + ".helper"; }
  void key(const std::string& keysym) {
    ASSERT_EQ(helper({"key", std::to_string(child_->pid()), keysym}), 0) << testing::FileBytes(helperOutput());
  }
  std::string title() {
    if (helper({"title", std::to_string(child_->pid())}) != 0) return {};
    std::string t = testing::FileBytes(helperOutput());
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
  }
  bool waitForTitle(const std::function<bool(const std::string&)>& wanted,
                    std::chrono::seconds limit = std::chrono::seconds(30)) {
    return child_->waitUntil(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return wanted(title());
        },
        limit);
  }
  // Waits until the title says paused at another moment than `before`; that moment.
  std::optional<long long> waitForPauseMovedFrom(std::optional<long long> before) {
    std::optional<long long> now;
    waitForTitle([&](const std::string& t) {
      now = PausedAt(t);
      return now.has_value() && now != before;
    });
    return now;
  }
  // F12, and the picture it saved.
  RgbImage screenshot() {
    ++shots_;
    char name[64];
    std::snprintf(name, sizeof name, "amber-horizon-%04d.png", shots_);
    const std::string path = run_->file(name);
    key("F12");
    EXPECT_TRUE(child_->waitUntil([&] {
      return run_->output().find(name) != std::string::npos && fs::exists(path);
    })) << run_->output();
    return testing::ReadPng(path);
  }
  // Pixels of the timeline's played part (amber) at or below row y0.
  static int Amber(const RgbImage& image, int y0) {
    int count = 0;
    for (int y = y0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const auto c = image.at(x, y);
        count += c[0] == 0xFF && c[1] == 0xA8 && c[2] == 0x20;
      }
    return count;
  }
  RgbImage grab() {
    const std::string path = run_->path().string() + ".grab.ppm";
    EXPECT_EQ(helper({"grab", std::to_string(child_->pid()), path}), 0) << testing::FileBytes(helperOutput());
    return ReadPpm(path);
  }

  testing::ScopedEnv videoDriver_{"SDL_VIDEODRIVER", std::nullopt};
  testing::ScopedEnv audioDriver_{"SDL_AUDIODRIVER", "dummy"};
  std::optional<testing::PrivateDisplay> display_;
  std::optional<RunDirCopy> run_;
  std::unique_ptr<testing::WatchedChild> child_;
  int shots_ = 0;
};

TEST_F(WindowPlayer, KeysPauseStepSeekAndJump) {
  start();
  key("p");
  const auto paused = waitForPauseMovedFrom(std::nullopt);
  ASSERT_TRUE(paused.has_value()) << title();
  const RgbImage first = screenshot();
  ASSERT_EQ(first.width, 640);
  // Paused, nothing moves on.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(PausedAt(title()), paused);
  EXPECT_EQ(screenshot().rgb, first.rgb) << "a frame came while paused";

  // One refresh forward, one back: the same frame as before, replayed.
  key("period");
  const auto stepped = waitForPauseMovedFrom(paused);
  ASSERT_TRUE(stepped.has_value()) << title();
  EXPECT_GT(*stepped, *paused);
  EXPECT_LE(*stepped - *paused, kRefreshMs);
  key("comma");
  const auto back = waitForPauseMovedFrom(stepped);
  ASSERT_TRUE(back.has_value()) << title();
  EXPECT_EQ(*back, *paused);
  EXPECT_EQ(screenshot().rgb, first.rgb) << "the step back did not land on the frame before";

  // Five seconds on, still paused: the frame a straight run shows then.
  key("Right");
  const auto sought = waitForPauseMovedFrom(back);
  ASSERT_TRUE(sought.has_value()) << title();
  EXPECT_NEAR(static_cast<double>(*sought), static_cast<double>(*paused + 5000), kRefreshMs);
  const RgbImage there = screenshot();
  RunDirCopy straight("window-player-straight");
  const std::string reference = straight.file("straight.png");
  const auto result = straight.run({"--headless", "--quiet", "--seed", "7", "--from", "SpectrumScene", "--to",
                                    "SpectrumScene", "--screenshot-at", std::to_string(*sought + 1) + ":" + reference});
  ASSERT_EQ(result.exitStatus, 0) << straight.output();
  const RgbImage want = testing::ReadPng(reference);
  ASSERT_EQ(want.width, there.width);
  EXPECT_EQ(want.rgb, there.rgb) << "the seek's picture is not the straight run's at " << *sought << " ms";

  // The next step, from its start, still paused; then playing, and back to the start.
  key("Next");
  ASSERT_TRUE(waitForTitle([](const std::string& t) {
    return t.find("SpinningSign") != std::string::npos && PausedAt(t).has_value();
  })) << title();
  key("p");
  ASSERT_TRUE(waitForTitle([](const std::string& t) {
    return t.find("SpinningSign") != std::string::npos && !PausedAt(t).has_value();
  })) << title();
  key("Home");
  ASSERT_TRUE(waitForTitle([](const std::string& t) { return t.find("SpectrumScene") != std::string::npos; }))
      << title();
}

TEST_F(WindowPlayer, TheOverlayIsInTheWindowNotInTheScreenshotAndAClickSeeks) {
  start();
  key("p");
  const auto paused = waitForPauseMovedFrom(std::nullopt);
  ASSERT_TRUE(paused.has_value()) << title();
  const RgbImage shot = screenshot();
  const RgbImage window = grab();
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  ASSERT_EQ(window.width, 640);
  ASSERT_EQ(window.height, 480);
  // Above the timeline the window shows the picture as saved; across the
  // bottom the timeline covers it, in the window only. Its played part is
  // amber, a colour the spectrum scene never shows.
  int differing = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) differing += window.at(x, y) != shot.at(x, y);
  EXPECT_EQ(differing, 0) << "the window's picture above the timeline is not the screenshot's";
  EXPECT_GT(Amber(window, 400), 100) << "no timeline in the window";
  EXPECT_EQ(Amber(shot, 0), 0) << "the timeline is in the screenshot";

  // A click on the timeline's far left: back to the start of the stretch, paused.
  ASSERT_EQ(helper({"click", std::to_string(child_->pid()), "9", "466"}), 0) << testing::FileBytes(helperOutput());
  const auto clicked = waitForPauseMovedFrom(paused);
  ASSERT_TRUE(clicked.has_value()) << title();
  EXPECT_LT(*clicked, *paused);
}

TEST_F(WindowPlayer, WhileFilesAreWrittenSeekingIsOffAndPauseStays) {
  start({"--wav", run_->file("sound.wav")});
  key("p");
  const auto paused = waitForPauseMovedFrom(std::nullopt);
  ASSERT_TRUE(paused.has_value()) << title();
  key("Right");
  key("Next");
  // The keys are taken in order: once the screenshot is saved, the seek keys were seen.
  screenshot();
  EXPECT_EQ(PausedAt(title()), paused) << "a seek while a file is written";
  // The overlay says why, in its notice colour.
  const RgbImage window = grab();
  int notice = 0;
  for (int y = 400; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x) {
      const auto c = window.at(x, y);
      notice += c[0] == 0xFF && c[1] == 0xD0 && c[2] == 0x40;
    }
  EXPECT_GT(notice, 50) << "no notice in the overlay";
  key("p");
  ASSERT_TRUE(waitForTitle([](const std::string& t) { return !PausedAt(t).has_value(); })) << title();
}

TEST_F(WindowPlayer, ARecordingBesideTheWindowHasNoTimelineInIt) {
  const std::string recording = run_->file("beside.mkv");
  start({"--record", recording}, "SpectrumScene");
  key("p");
  ASSERT_TRUE(waitForPauseMovedFrom(std::nullopt).has_value()) << title();
  EXPECT_GT(Amber(grab(), 400), 100) << "no timeline in the paused window";
  key("p");
  ASSERT_TRUE(waitForTitle([](const std::string& t) { return !PausedAt(t).has_value(); })) << title();
  // The mouse over the window brings the timeline up while the run plays.
  bool shownPlaying = false;
  for (int attempt = 0; attempt < 5 && !shownPlaying; ++attempt) {
    ASSERT_EQ(helper({"click", std::to_string(child_->pid()), "320", "100"}), 0) << testing::FileBytes(helperOutput());
    shownPlaying = Amber(grab(), 400) > 100;
  }
  EXPECT_TRUE(shownPlaying) << "the timeline did not come up for the mouse";
  const auto result = child_->waitForEnd(std::chrono::seconds(120));
  ASSERT_TRUE(result.ended);
  ASSERT_EQ(result.exitStatus, 0) << run_->output();

  // The bottom of every tenth of a second of the recording (1280x960: the
  // window's bottom 46 rows are its last 92), in RGB.
  const std::string raw = run_->file("bottom.rgb");
  const testing::ToolRun decoded =
      testing::RunTool({"ffmpeg", "-v", "error", "-y", "-i", recording, "-map", "0:v:0", "-vf",
                        "fps=10,crop=1280:120:0:840,format=rgb24", "-f", "rawvideo", raw});
  ASSERT_EQ(decoded.status, 0) << decoded.output;
  const std::vector<std::uint8_t> all = testing::ReadAll(raw);
  const std::size_t frameBytes = 1280u * 120u * 3u;
  ASSERT_GE(all.size() / frameBytes, 30u) << "the recording is shorter than the stretch";
  int amberish = 0;
  for (std::size_t i = 0; i + 2 < all.size(); i += 3)
    amberish += all[i] > 225 && all[i + 1] > 140 && all[i + 1] < 200 && all[i + 2] < 90;
  EXPECT_EQ(amberish, 0) << "the timeline is in the recording";
}

}  // namespace
}  // namespace amber
