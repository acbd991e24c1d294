// The real program ended in the ways a run ends that are not its own end: the
// terminal hung up, a file-size limit reached, the X server gone from under
// the window, a stop while the encoder takes nothing, no display to start the
// graphics on, an instrument file that cannot be read. Each time the run ends
// through its exit path, soon (within 5 s of what ended it), with its exit
// code; every file it was to write is left as it was before the run, and no
// scratch file of its own is left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"
#include "support/screenshot_gate.h"
#include "support/unprivileged.h"
#include "support/watched_child.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;
using Clock = std::chrono::steady_clock;

enum class How {
  Signal,         // a signal while the run is held at a moment
  FileSizeLimit,  // run under a small RLIMIT_FSIZE
  LoseDisplay,    // the X server ends while the window runs
  StallEncoder,   // SIGTERM while the recording goes to a pipe nobody reads
  NoDisplay,      // a window run where there is no display
  UnreadableInstrument,  // the instrument file cannot be read: the runtime's own error
};

struct EndingCase {
  const char* name;
  How how;
  int signal;
  // The outputs, by file name in the run directory; each is there before the
  // run with earlier contents.
  std::vector<std::string> outputs;
  int exitStatus;
  const char* said;  // part of what the run says about it, or null
  bool needsFfmpeg = false;
  std::vector<std::string> more = {};  // further options
};

const EndingCase kEndingCases[] = {
    {"TheTerminalHangsUp", How::Signal, SIGHUP, {"t.jsonl", "a.wav", "c.dro", "s.png", "v.mkv"}, 255,
     "nothing was written to", true},
    // Quiet and short, so that what the run says stays within the limit too.
    {"AFileSizeLimitIsReached", How::FileSizeLimit, 0, {"t.jsonl", "a.wav", "s.png"}, 1, "File too large", false,
     {"--quiet", "--to", "StarsTitle"}},
    {"TheXServerGoesAway", How::LoseDisplay, 0, {"t.jsonl", "a.wav", "s.png"}, 255, "the display has gone"},
    {"AStopWhileTheEncoderTakesNothing", How::StallEncoder, SIGTERM, {"t.jsonl", "a.wav"}, 255,
     "nothing was written to", true},
    {"NoDisplayForTheWindow", How::NoDisplay, 0, {"t.jsonl", "a.wav", "v.mkv"}, 1, "no display (x11: ", true},
    {"TheInstrumentFileCannotBeRead", How::UnreadableInstrument, 0, {"t.jsonl", "a.wav", "c.dro"}, 100,
     "Runtime error 100: disk read error (DOCGUTFZ.SBI)", false, {"--from", "SpectrumScene", "--to", "SpectrumScene"}},
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

// The options that write `file` (by its extension).
std::vector<std::string> OutputOptions(const RunDirCopy& run, const std::string& file) {
  const std::string path = run.file(file);
  const std::string ext = fs::path(file).extension().string();
  if (ext == ".jsonl") return {"--trace", path};
  if (ext == ".wav") return {"--wav", path};
  if (ext == ".dro") return {"--opl-capture", path};
  if (ext == ".png") return {"--screenshot-at", "10000:" + path};
  return {"--record", path};
}

std::vector<std::string> ScratchFiles(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".partial") != std::string::npos) found.push_back(e.path().string());
  return found;
}

// The programs the child started (ffmpeg), to see them gone afterwards.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream in(testing::FileBytes("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t p; in >> p;) children.push_back(p);
  return children;
}

// For its scope, files written by processes started meanwhile may grow to
// `bytes` at most.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
};

class RunEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(RunEnding, LeavesEveryEarlierFileAsItWasAndNoScratchFile) {
  const EndingCase& c = GetParam();
  if (c.needsFfmpeg && !testing::ProgramOnPath("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  if (c.how == How::LoseDisplay && !testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  RunDirCopy run("ending");
  testing::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  testing::ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
  for (const std::string& f : c.outputs) std::ofstream(run.path() / f) << "earlier " << f;

  std::vector<std::string> args = {run.program(), "--seed", "1"};
  if (c.how != How::LoseDisplay && c.how != How::NoDisplay) args.push_back("--headless");
  args.insert(args.end(), c.more.begin(), c.more.end());
  for (const std::string& f : c.outputs)
    for (const std::string& a : OutputOptions(run, f)) args.push_back(a);

  testing::ScreenshotGate gate(run.file("gate.png"));
  std::optional<testing::PrivateDisplay> display;
  std::optional<testing::ScopedEnv> audio;
  std::optional<testing::ScopedEnv> noLeakCheck;
  std::optional<testing::ScopedEnv> noDriver;
  switch (c.how) {
    case How::Signal:
      // Held in the middle of the title bars.
      ASSERT_TRUE(gate.ready());
      args.insert(args.end(), {"--screenshot-at", "12000:" + gate.path()});
      break;
    case How::LoseDisplay:
      display.emplace();
      ASSERT_TRUE(display->running()) << "Xvfb did not start";
      audio.emplace("SDL_AUDIODRIVER", "dummy");
      // The window is left to the process's end once its server has gone.
      if (const char* asan = std::getenv("ASAN_OPTIONS"))
        noLeakCheck.emplace("ASAN_OPTIONS", std::string(asan) + ":detect_leaks=0");
      ASSERT_TRUE(gate.ready());
      args.insert(args.end(), {"--screenshot-at", "1500:" + gate.path()});
      break;
    case How::StallEncoder:
      ASSERT_EQ(mkfifo(run.file("stall.mkv").c_str(), 0600), 0);
      args.insert(args.end(), {"--record", run.file("stall.mkv")});
      break;
    case How::NoDisplay: noDriver.emplace("SDL_VIDEODRIVER", std::nullopt); break;
    case How::UnreadableInstrument:
      // Opens, and every read fails.
      fs::remove(run.path() / "DOCGUTFZ.SBI");
      fs::create_symlink("/proc/self/mem", run.path() / "DOCGUTFZ.SBI");
      break;
    case How::FileSizeLimit: break;
  }

  std::unique_ptr<testing::WatchedChild> child;
  if (c.how == How::FileSizeLimit) {
    // Less than any of the outputs needs; more than what the run says.
    const FileSizeLimit limit(512);
    child = std::make_unique<testing::WatchedChild>(args, run.outputFile());
  } else {
    child = std::make_unique<testing::WatchedChild>(args, run.outputFile());
  }
  ASSERT_TRUE(child->started());
  Clock::time_point endedAt{};
  std::vector<pid_t> started;
  switch (c.how) {
    case How::Signal:
    case How::LoseDisplay:
      ASSERT_TRUE(child->waitUntil([&] { return child->holdsOpen(gate.path()); }))
          << "the run never got to the moment: " << run.output();
      started = ChildrenOf(child->pid());
      endedAt = Clock::now();
      if (c.how == How::Signal)
        child->signal(c.signal);
      else
        display->stop();
      break;
    case How::StallEncoder:
      // Long enough for the pipes and the queue to the encoder to fill.
      std::this_thread::sleep_for(std::chrono::seconds(3));
      ASSERT_TRUE(testing::ProcessRunning(child->pid())) << "the run ended by itself: " << run.output();
      started = ChildrenOf(child->pid());
      endedAt = Clock::now();
      child->signal(c.signal);
      break;
    case How::FileSizeLimit:
    case How::NoDisplay:
    case How::UnreadableInstrument: endedAt = Clock::now(); break;
  }
  const testing::ChildResult result = child->waitForEnd(std::chrono::seconds(60), [&] { gate.drain(); });
  const auto took = Clock::now() - endedAt;

  ASSERT_TRUE(result.ended) << "the run did not end: " << run.output();
  EXPECT_FALSE(result.signalled) << "it ended through its exit path";
  EXPECT_EQ(result.exitStatus, c.exitStatus) << run.output();
  EXPECT_LT(took, std::chrono::seconds(5)) << run.output();
  if (c.said) {
    EXPECT_NE(run.output().find(c.said), std::string::npos) << run.output();
  }
  EXPECT_EQ(run.output().find("no display (no display"), std::string::npos) << "the reason, once";
  for (const std::string& f : c.outputs) {
    EXPECT_EQ(testing::FileBytes(run.path() / f), "earlier " + f) << f;
    if (c.how == How::FileSizeLimit) {
      EXPECT_NE(run.output().find(run.file(f) + ": File too large"), std::string::npos) << run.output();
    }
  }
  EXPECT_EQ(ScratchFiles(run.path()), std::vector<std::string>{});
  for (const pid_t p : started) EXPECT_FALSE(testing::ProcessRunning(p)) << "process " << p << " was left running";
}

// An output file the user may not write is not replaced behind its back: the
// run is refused before it starts, with the file's name, the reason and code
// 1, and every file stays as it was.
TEST(RunStart, AnOutputFileThatMayNotBeWrittenIsLeftAsItWas) {
  const auto unprivileged = testing::UnprivilegedPrefix();
  if (!unprivileged) GTEST_SKIP() << "setpriv is not installed";
  RunDirCopy run("read-only-output");
  for (const char* f : {"t.jsonl", "a.wav"}) std::ofstream(run.path() / f) << "earlier " << f;
  fs::permissions(run.path() / "t.jsonl", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  testing::OpenToEveryone(run.path());
  const auto result = run.runThrough(*unprivileged, {"--headless", "--seed", "1", "--wav", run.file("a.wav"), "--trace",
                                                     run.file("t.jsonl")});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 1) << run.output();
  EXPECT_NE(run.output().find(run.file("t.jsonl") + ": Permission denied"), std::string::npos) << run.output();
  EXPECT_EQ(testing::FileBytes(run.path() / "t.jsonl"), "earlier t.jsonl");
  EXPECT_EQ(testing::FileBytes(run.path() / "a.wav"), "earlier a.wav");
  EXPECT_EQ(ScratchFiles(run.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, RunEnding, ::testing::ValuesIn(kEndingCases), testing::ByName());

}  // namespace
}  // namespace amber
