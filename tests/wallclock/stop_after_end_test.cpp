// Stop signals around the program's end. The real program runs headless and
// is held still at a chosen moment by a screenshot it cannot write yet (the
// last screen's hold after the end is five seconds of virtual time in a run
// that records or takes screenshots). A stop before the end breaks the run
// off; one after it only cuts the hold short: the files are kept and the exit
// code is the program's. A second stop after the end gives the files up, and
// a late signal never kills the process with its default action.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"
#include "support/screenshot_gate.h"
#include "support/watched_child.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;

struct StopCase {
  const char* name;
  double afterExitMs;  // where the run is held, from the program's exit event (negative: before it)
  int signal;
  int signals;         // how many, 35 ms apart
  int wantCode;
  bool filesKept;
};

const StopCase kCases[] = {
    {"OneStopInTheHoldAfterTheEnd", 2000, SIGTERM, 1, 0, true},
    {"AHangUpInTheHoldAfterTheEnd", 2000, SIGHUP, 1, 0, true},
    {"TwoStopsInTheHoldAfterTheEnd", 2000, SIGTERM, 2, 255, false},
    {"TwoInterruptsBeforeTheEnd", -3000, SIGINT, 2, 255, false},
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopAroundTheEnd : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopAroundTheEnd, KeepsWhatTheProgramFinished) {
  AMBER_SKIP_UNDER_SANITIZERS();
  const StopCase& c = GetParam();
  RunDirCopy run("stop-after-end");
  const std::vector<std::string> stretch = {"--headless", "--seed", "7", "--from", "NoiseScene", "--quiet"};
  std::vector<std::string> reference = stretch;
  reference.insert(reference.end(), {"--trace", run.file("reference.jsonl")});
  ASSERT_EQ(run.run(reference).exitStatus, 0) << run.output();
  double exitAt = -1;
  for (const testing::TraceLine& l : run.trace("reference.jsonl"))
    if (l["ev"] == "exit") exitAt = l.number("t");
  ASSERT_GT(exitAt, 0);
  fs::remove(run.file("reference.jsonl"));

  testing::ScreenshotGate gate(run.file("gate.png"));
  ASSERT_TRUE(gate.ready());
  const long at = static_cast<long>(exitAt + c.afterExitMs);
  std::vector<std::string> args = {run.program()};
  args.insert(args.end(), stretch.begin(), stretch.end());
  args.insert(args.end(), {"--trace", run.file("trace.jsonl"), "--wav", run.file("sound.wav"), "--screenshot-at",
                           std::to_string(at) + ":" + gate.path()});
  // The recording too, where there is an encoder: it ends where the stop came.
  const bool record = testing::ProgramOnPath("ffmpeg").has_value();
  if (record) args.insert(args.end(), {"--record", run.file("video.mkv")});
  testing::WatchedChild child(args, run.outputFile());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitUntil([&] { return child.holdsOpen(gate.path()); })) << "never got to " << at << " ms";
  for (int i = 0; i < c.signals; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(35));
    child.signal(c.signal);
  }
  const auto result = child.waitForEnd(std::chrono::seconds(60), [&] { gate.drain(); });
  ASSERT_TRUE(result.ended) << "the run did not end";
  EXPECT_FALSE(result.signalled) << "it ended through its exit path, not by the signal's default";
  EXPECT_EQ(result.exitStatus, c.wantCode) << run.output();
  EXPECT_EQ(fs::exists(run.file("sound.wav")), c.filesKept);
  EXPECT_EQ(fs::exists(run.file("trace.jsonl")), c.filesKept);
  if (record) {
    EXPECT_EQ(fs::exists(run.file("video.mkv")), c.filesKept);
  }
  if (c.filesKept) {
    const auto trace = run.trace("trace.jsonl");
    bool exitEvent = false;
    for (const testing::TraceLine& l : trace)
      if (l["ev"] == "exit") exitEvent = l["code"] == "0";
    EXPECT_TRUE(exitEvent) << "the trace keeps the program's end";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StopAroundTheEnd, ::testing::ValuesIn(kCases), testing::ByName());

}  // namespace
}  // namespace amber
