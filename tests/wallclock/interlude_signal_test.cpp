// A stop signal (SIGTERM, SIGINT, SIGHUP) at three moments inside the
// interlude: the first narration (after the first rename), the pictures (our
// viewer showing them) and the second narration (before the rename back).
// The real program runs headless and is held still at the moment by a
// screenshot it cannot write yet; whatever it was doing, it ends with 255,
// the viewer has its name back and nothing it started is left.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/inherited_file.h"
#include "support/run_dir_copy.h"
#include "support/screenshot_gate.h"
#include "support/watched_child.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;
using testing::TraceLine;

struct Moment {
  const char* name;
  double after;            // ms after the event that starts the stretch
  const char* startEvent;  // "step", "exec" (the viewer's run) or "console" (the second narration)
};

const Moment kMoments[] = {
    {"FirstNarration", 5000, "step"},
    {"Pictures", 8000, "exec"},
    {"SecondNarration", 5000, "console"},
};

struct SignalCase {
  int signal;
  const char* name;
};

const SignalCase kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }
void PrintTo(const SignalCase& s, std::ostream* os) { *os << s.name; }

// When each stretch of the interlude begins in a reference run.
double StretchStart(const std::vector<TraceLine>& trace, const Moment& m) {
  for (const TraceLine& l : trace) {
    if (std::string(m.startEvent) == "step" && l["ev"] == "step" && l["name"] == "PictureShow") return l.number("t");
    if (std::string(m.startEvent) == "exec" && l["ev"] == "exec" && l["tail"] == "/C gifs.exe") return l.number("t");
    if (std::string(m.startEvent) == "console" && l["ev"] == "console" &&
        l["text"] == "Hope you liked those pictures, they took us ages to draw!!")
      return l.number("t");
  }
  return -1;
}

class InterludeSignal : public ::testing::TestWithParam<std::tuple<Moment, SignalCase>> {};

TEST_P(InterludeSignal, EndsTheRunWithTheViewersNameBackAndNothingLeft) {
  AMBER_SKIP_UNDER_SANITIZERS();
  const auto& [moment, sig] = GetParam();
  RunDirCopy run("interlude-signal");
  const std::vector<std::string> stretch = {"--headless", "--seed", "1", "--from", "PictureShow", "--to", "PictureShow"};
  std::vector<std::string> reference = stretch;
  reference.insert(reference.end(), {"--trace", run.file("reference.jsonl")});
  ASSERT_EQ(run.run(reference).exitStatus, 0) << run.output();
  const double start = StretchStart(run.trace("reference.jsonl"), moment);
  ASSERT_GE(start, 0) << "no such stretch in a reference run";
  fs::remove(run.file("reference.jsonl"));
  const long at = static_cast<long>(start + moment.after);

  testing::ScreenshotGate gate(run.file("gate.png"));
  ASSERT_TRUE(gate.ready());
  std::vector<std::string> args = {run.program()};
  args.insert(args.end(), stretch.begin(), stretch.end());
  // A stopped run keeps no trace file of its own: this one is written straight.
  const testing::InheritedFile traceFile(run.file("trace.jsonl"));
  args.insert(args.end(), {"--trace", traceFile.name(), "--screenshot-at", std::to_string(at) + ":" + gate.path()});
  testing::WatchedChild child(args, run.outputFile());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitUntil([&] { return child.holdsOpen(gate.path()); })) << "never got to " << at << " ms";
  // Whatever the run has started is in a group of its own: note the groups.
  std::vector<pid_t> groups;
  for (const pid_t p : testing::ProcessesWorkingIn(run.path().string()))
    if (p != child.pid()) groups.push_back(getpgid(p));
  if (std::string(moment.name) == "Pictures") {
    EXPECT_FALSE(groups.empty()) << "the viewer is running";
  }
  for (const pid_t g : groups) EXPECT_NE(g, child.pid()) << "a child runs in a process group of its own";

  child.signal(sig.signal);
  const auto result = child.waitForEnd(std::chrono::seconds(60), [&] { gate.drain(); });
  ASSERT_TRUE(result.ended) << "the run did not end";
  EXPECT_FALSE(result.signalled) << "it ended through its exit path";
  EXPECT_EQ(result.exitStatus, 255) << run.output();
  EXPECT_TRUE(fs::exists(run.path() / "orbix.dat")) << "the viewer has its name back";
  EXPECT_FALSE(fs::exists(run.path() / "gifs.exe"));
  for (const pid_t g : groups) EXPECT_EQ(testing::RunningProcessesOfGroup(g), std::vector<pid_t>{});
  EXPECT_EQ(testing::ProcessesWorkingIn(run.path().string()), std::vector<pid_t>{});
  EXPECT_TRUE(child.terminalUnchanged());
  const auto trace = run.trace("trace.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["ev"], "exit");
  EXPECT_EQ(trace.back()["code"], "255");
}

INSTANTIATE_TEST_SUITE_P(Moments, InterludeSignal,
                         ::testing::Combine(::testing::ValuesIn(kMoments), ::testing::ValuesIn(kSignals)),
                         [](const ::testing::TestParamInfo<std::tuple<Moment, SignalCase>>& p) {
                           return std::string(std::get<0>(p.param).name) + "_" + std::get<1>(p.param).name;
                         });

// A second stop signal a few milliseconds after the first, while the way out
// runs: nothing on the way out can be cut short by it.
struct SecondSignal {
  const char* name;
  int afterMs;
};

const SecondSignal kSecondSignals[] = {{"After5ms", 5}, {"After15ms", 15}, {"After35ms", 35}};

void PrintTo(const SecondSignal& s, std::ostream* os) { *os << s.name; }

class InterludeSecondSignal : public ::testing::TestWithParam<SecondSignal> {};

TEST_P(InterludeSecondSignal, DoesNotInterruptTheWayOut) {
  AMBER_SKIP_UNDER_SANITIZERS();
  const SecondSignal& c = GetParam();
  RunDirCopy run("second-signal");
  const testing::InheritedFile traceFile(run.file("trace.jsonl"));
  testing::WatchedChild child({run.program(), "--headless", "--seed", "1", "--from", "PictureShow", "--to",
                               "PictureShow", "--trace", traceFile.name()},
                              run.outputFile());
  ASSERT_TRUE(child.started());
  // Our viewer shows its pictures (a couple of seconds of wall time headless).
  ASSERT_TRUE(child.waitUntil([&] {
    return testing::TraceLinesWith(run.file("trace.jsonl"), {"\"ev\":\"guest\"", "\"op\":\"put\""}) > 0;
  })) << run.output();
  child.signal(SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
  child.signal(SIGTERM);
  const auto result = child.waitForEnd(std::chrono::seconds(60));

  ASSERT_TRUE(result.ended) << "the run did not end";
  EXPECT_FALSE(result.signalled);
  EXPECT_EQ(result.exitStatus, 255) << run.output();
  EXPECT_TRUE(fs::exists(run.path() / "orbix.dat")) << "the viewer has its name back";
  EXPECT_FALSE(fs::exists(run.path() / "gifs.exe"));
  EXPECT_EQ(testing::ProcessesWorkingIn(run.path().string()), std::vector<pid_t>{});
}

INSTANTIATE_TEST_SUITE_P(Delays, InterludeSecondSignal, ::testing::ValuesIn(kSecondSignals), testing::ByName());

}  // namespace
}  // namespace amber
