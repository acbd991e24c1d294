// A stop signal (SIGTERM, SIGINT) while each step of the demo runs: the real
// program, headless, held still at the middle of the step and signalled
// there. Whatever it was doing, it ends with 255 through its exit handler,
// once, back in text mode, with nothing of its own left running and the
// terminal as it was. A signal while the picture viewer runs ends the viewer
// and all it started too, and the way out gives the viewer its name back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/inherited_file.h"
#include "support/run_dir_copy.h"
#include "support/screenshot_gate.h"
#include "support/watched_child.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;
using testing::TraceLine;

const fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

// A viewer that notes its name and its process, then, while the file "hold"
// exists, starts a helper of its own in the background and waits as a viewer
// waits for its user (here: for ever).
constexpr const char* kViewer =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$0\" >> viewer.log\n"
    "echo $$ > viewer.pid\n"
    "[ -e hold ] && { sleep 600 & echo $! > helper.pid; exec sleep 600; }\n"
    "exit 0\n";

void InstallViewer(const RunDirCopy& run) {
  const fs::path viewer = run.path() / "orbix.dat";
  fs::remove(viewer);
  std::ofstream(viewer) << kViewer;
  fs::permissions(viewer, kExecutable);
}

struct StepSpan {
  std::string name;
  double from = 0;  // virtual ms
  double to = 0;    // when the next step begins
};

// The steps of a whole seeded run, with their stretches of virtual time.
std::vector<StepSpan> StepSpans(RunDirCopy& run) {
  const auto result = run.run({"--headless", "--seed", "1", "--trace", run.file("reference.jsonl")});
  std::vector<StepSpan> spans;
  if (!result.ended || result.exitStatus != 0) return spans;
  for (const TraceLine& l : run.trace("reference.jsonl")) {
    if (l["ev"] == "step") {
      if (!spans.empty()) spans.back().to = l.number("t");
      spans.push_back({l["name"], l.number("t"), l.number("t")});
    }
    if (l["ev"] == "exit" && !spans.empty()) spans.back().to = l.number("t");
  }
  fs::remove(run.file("reference.jsonl"));
  return spans;
}

// How a stopped run must have ended, read from its trace.
void ExpectEndedThroughTheExitHandler(const std::vector<TraceLine>& trace, const std::string& step) {
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["ev"], "exit");
  EXPECT_EQ(trace.back()["code"], "255");
  std::string lastStep;
  std::string lastMode;
  int closes = 0;
  for (const TraceLine& l : trace) {
    if (l["ev"] == "step") lastStep = l["name"];
    if (l["ev"] == "mode") lastMode = l["mode"];
    if (l["ev"] == "graph" && l["op"] == "CloseGraph") {
      ++closes;
      EXPECT_EQ(l["open"], "true");
    }
  }
  EXPECT_EQ(lastStep, step) << "the run ended in the step it was stopped in";
  EXPECT_EQ(lastMode, "3") << "the exit handler put the text mode back";
  EXPECT_EQ(closes, 1) << "the exit handler ran once";
}

struct StopCase {
  const char* step;
  int signal;
};

// Every step that lasts on the machine. The processor check, the graphics
// start-up and the two mode sets take no time there: no refresh falls inside
// them, and a stop is acted on at a refresh.
const StopCase kStopCases[] = {
    {"ZoomTitle", SIGTERM},     {"ZoomTitle", SIGINT},     {"BarsAndTitle", SIGTERM},
    {"BarsAndTitle", SIGINT},   {"StarsTitle", SIGTERM},   {"StarsTitle", SIGINT},
    {"StarField", SIGTERM},     {"StarField", SIGINT},     {"FirstTextScreen", SIGTERM},
    {"FirstTextScreen", SIGINT}, {"SpectrumScene", SIGTERM}, {"SpectrumScene", SIGINT},
    {"SpinningSign", SIGTERM},  {"SpinningSign", SIGINT},  {"ModemAdvert", SIGTERM},
    {"ModemAdvert", SIGINT},    {"PlasmaScene", SIGTERM},  {"PlasmaScene", SIGINT},
    {"PictureShow", SIGTERM},   {"PictureShow", SIGINT},   {"NoiseScene", SIGTERM},
    {"NoiseScene", SIGINT},     {"CreditsScreen", SIGTERM}, {"CreditsScreen", SIGINT},
};

std::string CaseName(const StopCase& c) {
  return std::string(c.step) + (c.signal == SIGTERM ? "_SIGTERM" : "_SIGINT");
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << CaseName(c); }

class StopSignal : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, InTheMiddleOfTheStepEndsTheRunThroughTheExitHandler) {
  const StopCase& c = GetParam();
  RunDirCopy run("stop");
  InstallViewer(run);
  const std::vector<StepSpan> spans = StepSpans(run);
  const StepSpan* span = nullptr;
  for (const StepSpan& s : spans)
    if (s.name == c.step) span = &s;
  ASSERT_NE(span, nullptr) << "no step " << c.step << " in a reference run";
  const long at = static_cast<long>((span->from + span->to) / 2);

  testing::ScreenshotGate gate(run.file("gate.png"));
  ASSERT_TRUE(gate.ready());
  // A stopped run keeps no trace file of its own: this one is written straight.
  const testing::InheritedFile traceFile(run.file("trace.jsonl"));
  testing::WatchedChild child({run.program(), "--headless", "--seed", "1", "--trace", traceFile.name(),
                               "--screenshot-at", std::to_string(at) + ":" + gate.path()},
                              run.outputFile());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitUntil([&] { return child.holdsOpen(gate.path()); }))
      << "the run never got to " << at << " ms: " << run.output();
  child.signal(c.signal);
  const auto result = child.waitForEnd(std::chrono::seconds(60), [&] { gate.drain(); });

  ASSERT_TRUE(result.ended) << "the run did not end";
  EXPECT_FALSE(result.signalled) << "it ended by itself, through its exit path";
  EXPECT_EQ(result.exitStatus, 255) << run.output();
  ExpectEndedThroughTheExitHandler(run.trace("trace.jsonl"), c.step);
  EXPECT_EQ(testing::RunningProcessesOfGroup(child.pid()), std::vector<pid_t>{}) << "nothing of the run is left";
  EXPECT_TRUE(child.terminalUnchanged());
  // Wherever the run was stopped, the viewer has its own name back.
  EXPECT_TRUE(fs::exists(run.path() / "orbix.dat"));
  EXPECT_FALSE(fs::exists(run.path() / "gifs.exe"));
}

INSTANTIATE_TEST_SUITE_P(Steps, StopSignal, ::testing::ValuesIn(kStopCases),
                         [](const ::testing::TestParamInfo<StopCase>& p) { return CaseName(p.param); });

struct ViewerStopCase {
  const char* name;
  int signal;
  const char* waiting;  // how the viewer waits for its user
};

// A viewer that will not be asked to end is ended all the same.
const ViewerStopCase kViewerStopCases[] = {
    {"SIGTERM", SIGTERM, "exec sleep 600"},
    {"SIGINT", SIGINT, "exec sleep 600"},
    {"SIGHUP", SIGHUP, "exec sleep 600"},
    {"SIGTERM_ToAViewerThatIgnoresIt", SIGTERM, "trap '' TERM INT HUP; exec sleep 600"},
};

void PrintTo(const ViewerStopCase& c, std::ostream* os) { *os << c.name; }

class StopSignalDuringTheViewer : public ::testing::TestWithParam<ViewerStopCase> {};

TEST_P(StopSignalDuringTheViewer, EndsTheViewerWithAllItStartedAndPutsItsNameBack) {
  const ViewerStopCase& c = GetParam();
  RunDirCopy run("stop-viewer");
  std::string viewerScript = kViewer;
  viewerScript.replace(viewerScript.find("exec sleep 600"), std::string("exec sleep 600").size(), c.waiting);
  {
    const fs::path viewer = run.path() / "orbix.dat";
    fs::remove(viewer);
    std::ofstream(viewer) << viewerScript;
    fs::permissions(viewer, kExecutable);
  }
  std::ofstream(run.path() / "hold") << "";
  const fs::path pidFile = run.path() / "viewer.pid";
  const fs::path helperFile = run.path() / "helper.pid";
  // A stopped run keeps no trace file of its own: this one is written straight.
  const testing::InheritedFile traceFile(run.file("trace.jsonl"));
  testing::WatchedChild child({run.program(), "--headless", "--seed", "1", "--from", "PictureShow", "--to",
                               "PictureShow", "--trace", traceFile.name()},
                              run.outputFile());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitUntil([&] { return !testing::FileBytes(pidFile).empty() && !testing::FileBytes(helperFile).empty(); }))
      << "the viewer never ran: " << run.output();
  const pid_t viewer = std::stoi(testing::FileBytes(pidFile));
  const pid_t helper = std::stoi(testing::FileBytes(helperFile));
  // The viewer waits for its user from here on.
  ASSERT_TRUE(child.waitUntil([&] { return testing::FileBytes("/proc/" + std::to_string(viewer) + "/comm") == "sleep\n"; }));
  EXPECT_EQ(getpgid(viewer), viewer) << "the viewer leads a process group of its own";
  EXPECT_EQ(getpgid(helper), viewer) << "and what it starts is in it";
  child.signal(c.signal);
  const auto result = child.waitForEnd(std::chrono::seconds(60));

  ASSERT_TRUE(result.ended) << "the run waited for the viewer";
  EXPECT_EQ(result.exitStatus, 255) << run.output();
  EXPECT_FALSE(testing::ProcessRunning(viewer)) << "the viewer was left running";
  EXPECT_FALSE(testing::ProcessRunning(helper)) << "what the viewer started was left running";
  EXPECT_EQ(testing::RunningProcessesOfGroup(viewer), std::vector<pid_t>{});
  EXPECT_EQ(testing::RunningProcessesOfGroup(child.pid()), std::vector<pid_t>{});
  EXPECT_TRUE(child.terminalUnchanged());
  const auto trace = run.trace("trace.jsonl");
  ExpectEndedThroughTheExitHandler(trace, "PictureShow");
  // The way out started no program (a second stop could have cut it short):
  // the runtime renamed the viewer back itself.
  std::string lastRun, rename;
  for (const TraceLine& l : trace) {
    if (l["ev"] == "exec") lastRun = l["tail"];
    if (l["ev"] == "rename") rename = l["from"] + " " + l["to"] + " " + l["result"];
  }
  EXPECT_EQ(lastRun, "/C gifs.exe");
  EXPECT_EQ(rename, "gifs.exe orbix.dat 0") << "the way out renamed the viewer back";
  EXPECT_EQ(testing::FileBytes(run.path() / "viewer.log"), "./gifs.exe\n");
  EXPECT_EQ(testing::FileBytes(run.path() / "orbix.dat"), viewerScript);
  EXPECT_FALSE(fs::exists(run.path() / "gifs.exe"));
}

INSTANTIATE_TEST_SUITE_P(Viewers, StopSignalDuringTheViewer, ::testing::ValuesIn(kViewerStopCases), testing::ByName());

}  // namespace
}  // namespace amber
