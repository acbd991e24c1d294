// The interlude with our picture viewer as the demo runs it, on a headless
// PC: the pictures on the PC's own screen, each held three seconds, the
// first key ending the show, a program of someone else's run without a
// display or a terminal, and the viewer's name put back on every way out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/video_mode.h"
#include "platform/runtime/program.h"
#include "support/case_names.h"
#include "support/frame_digest.h"
#include "support/interlude_dir.h"
#include "support/test_pc.h"
#include "support/watched_child.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::kNanosPerMilli;
using machine::Nanos;
using machine::TraceEvent;

constexpr const char* kView = "/C gifs.exe";
constexpr const char* kRestore = "/C ren gifs.exe orbix.dat";
constexpr int kPictures = 7;
constexpr Nanos kHeld = 3000 * kNanosPerMilli;
constexpr Nanos kRefresh = 15 * kNanosPerMilli;

std::vector<TraceEvent> GuestEvents(const std::vector<TraceEvent>& events, std::size_t from, const std::string& op) {
  std::vector<TraceEvent> out;
  for (std::size_t i = from; i < events.size(); ++i)
    if (events[i].ev == "guest" && (op.empty() || events[i].text("op") == op)) out.push_back(events[i]);
  return out;
}

const TraceEvent* First(const std::vector<TraceEvent>& events, std::size_t from, const std::string& ev,
                        const std::string& field = "", const std::string& value = "") {
  for (std::size_t i = from; i < events.size(); ++i)
    if (events[i].ev == ev && (field.empty() || events[i].text(field) == value)) return &events[i];
  return nullptr;
}

// Watches the refreshes and types one key at a chosen moment.
class Watcher : public testing::FrameDigest {
 public:
  Nanos keyAt = -1;
  Nanos stopAt = -1;
  Nanos breakAt = -1;
  void reached(machine::Machine& m, Nanos t) override {
    if (keyAt >= 0 && t >= keyAt) {
      m.keyboard().push({0x39, ' '});
      keyAt = -1;
    }
    if (stopAt >= 0 && t >= stopAt) {
      m.requestTermination();
      stopAt = -1;
    }
    if (breakAt >= 0 && t >= breakAt) {
      m.requestBreak();
      breakAt = -1;
    }
  }
};

class InterludeViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(AMBER_RUN_DIR) / "orbix.dat")) GTEST_SKIP() << "build the run-dir target";
    testing::UseRealViewer(run);
  }
  testing::RunDir run;
};

TEST_F(InterludeViewer, ShowsEachPictureOnThePcsOwnScreenForThreeSeconds) {
  testing::TestPc pc;
  Watcher watcher;
  const std::size_t from = testing::RunPictureShow(pc, watcher);
  const auto& events = pc.trace().events();

  // What the viewer asked for: its pictures one after another, each held 3 s
  // with no key coming, then text mode 3 of its own accord.
  const auto puts = GuestEvents(events, from, "put");
  const auto holds = GuestEvents(events, from, "hold");
  ASSERT_EQ(puts.size(), static_cast<std::size_t>(kPictures));
  ASSERT_EQ(holds.size(), static_cast<std::size_t>(kPictures) + 1) << "a first look for a key, then one a picture";
  EXPECT_EQ(holds[0].integer("ms"), 0);
  for (std::size_t i = 1; i < holds.size(); ++i) {
    EXPECT_EQ(holds[i].integer("ms"), 3000);
    EXPECT_EQ(holds[i].text("end"), "time");
  }
  const auto modes = GuestEvents(events, from, "mode");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes.front().integer("mode"), machine::kMode320x200x256);
  EXPECT_EQ(modes.back().integer("mode"), machine::kModeText80x25);
  const auto closed = GuestEvents(events, from, "closed");
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_FALSE(std::get<bool>(*closed[0].find("restored")));

  // What the screen showed: seven different pictures, each steady for at
  // least its three seconds, none of them dark.
  std::vector<testing::FrameDigest::Stretch> shown;
  for (const auto& s : watcher.stretches())
    if (s.first.biosMode == machine::kMode320x200x256 && s.until - s.first.time >= kHeld - kRefresh) shown.push_back(s);
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(kPictures));
  std::set<std::uint64_t> different;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    different.insert(shown[i].first.hash);
    EXPECT_GE(shown[i].first.time, puts[i].time) << "picture " << i + 1 << " shows after it was put";
    EXPECT_LE(shown[i].until - shown[i].first.time, kHeld + 3 * kRefresh) << "picture " << i + 1;
    EXPECT_GE(shown[i].first.brightness, 0.3) << "picture " << i + 1 << " reads at a glance";
    EXPECT_LE(shown[i].first.darkShare, 0.2) << "picture " << i + 1;
  }
  EXPECT_EQ(different.size(), static_cast<std::size_t>(kPictures));

  // The show took its seven times three seconds and the fades, then the
  // narration went on in text mode.
  const Nanos viewerStart = First(events, from, "exec", "tail", kView)->time;
  const TraceEvent* afterwards = First(events, from + 1, "console", "text",
                                       "Hope you liked those pictures, they took us ages to draw!!");
  ASSERT_NE(afterwards, nullptr);
  EXPECT_GE(afterwards->time - viewerStart, kPictures * kHeld);
  EXPECT_LE(afterwards->time - viewerStart, kPictures * (kHeld + 40 * kRefresh));
  EXPECT_EQ(pc.video().biosMode(), machine::kModeText80x25);
  EXPECT_FALSE(pc.machine().keyboard().waiting());
}

TEST_F(InterludeViewer, TheSameRunShowsTheSameRefreshes) {
  std::vector<std::vector<std::pair<Nanos, std::uint64_t>>> runs;
  for (int i = 0; i < 2; ++i) {
    machine::MachineConfig config;
    config.timeOfDaySeconds = 3600.0;
    testing::TestPc pc(config);
    Watcher watcher;
    testing::RunPictureShow(pc, watcher);
    std::vector<std::pair<Nanos, std::uint64_t>> frames;
    for (const auto& f : watcher.frames) frames.emplace_back(f.time, f.hash);
    runs.push_back(std::move(frames));
  }
  ASSERT_GT(runs[0].size(), 1000u);
  EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(InterludeViewer, AKeyTypedBeforeItStartsEndsTheShowAtOnce) {
  // As a DOS program saw the BIOS buffer: a key pressed during the narration
  // (or the plasma) is waiting for the viewer.
  testing::TestPc pc;
  Watcher watcher;
  watcher.keyAt = pc.machine().now() + 4000 * kNanosPerMilli;
  const std::size_t from = testing::RunPictureShow(pc, watcher);
  const auto& events = pc.trace().events();

  const auto guest = GuestEvents(events, from, "");
  ASSERT_EQ(guest.size(), 3u);
  EXPECT_EQ(guest[0].text("op"), "hold");
  EXPECT_EQ(guest[0].text("end"), "key");
  EXPECT_EQ(guest[1].text("op"), "key");
  EXPECT_EQ(guest[1].integer("char"), ' ');
  EXPECT_EQ(guest[2].text("op"), "closed");
  const Nanos viewerStart = First(events, from, "exec", "tail", kView)->time;
  const TraceEvent* afterwards = First(events, from + 1, "console", "text",
                                       "Hope you liked those pictures, they took us ages to draw!!");
  ASSERT_NE(afterwards, nullptr);
  EXPECT_LT(afterwards->time - viewerStart, 5 * kNanosPerMilli) << "nothing was shown";
  EXPECT_FALSE(pc.machine().keyboard().waiting()) << "the viewer took the key";
}

TEST_F(InterludeViewer, AKeyDuringThePicturesEndsTheShowThere) {
  testing::TestPc pc;
  Watcher watcher;
  // Past the 12 s of narration and prompt, and two pictures into the show.
  watcher.keyAt = pc.machine().now() + (12000 + 8000) * kNanosPerMilli;
  const std::size_t from = testing::RunPictureShow(pc, watcher);
  const auto& events = pc.trace().events();

  EXPECT_EQ(GuestEvents(events, from, "put").size(), 3u);
  const auto holds = GuestEvents(events, from, "hold");
  ASSERT_FALSE(holds.empty());
  EXPECT_EQ(holds.back().text("end"), "key");
  const TraceEvent* afterwards = First(events, from + 1, "console", "text",
                                       "Hope you liked those pictures, they took us ages to draw!!");
  ASSERT_NE(afterwards, nullptr);
  // A fade out and the mode set, then the narration.
  EXPECT_LT(afterwards->time - holds.back().time, 30 * kRefresh);
  EXPECT_EQ(GuestEvents(events, from, "mode").back().integer("mode"), machine::kModeText80x25);
  EXPECT_FALSE(pc.machine().keyboard().waiting());
}

TEST(InterludeForeignViewer, RunsWithoutADisplayATerminalOrTimePassing) {
  testing::RunDir run;
  testing::ScopedEnv display{"DISPLAY", ":77"};
  run.setViewer(
      "#!/bin/sh\n"
      "printf '%s' \"$DISPLAY\" > display.log\n"
      "readlink /proc/$$/fd/0 > stdin.log\n"
      "readlink /proc/$$/fd/3 > channel.log\n"
      "printf '%s' \"$AMBER_GUEST_SCREEN\" > variable.log\n"
      "cut -d ' ' -f 5 /proc/$$/stat > group.log\n"
      "echo $$ > pid.log\n"
      "sleep 0.4\n");
  testing::TestPc pc;
  Watcher watcher;
  const std::size_t from = testing::RunPictureShow(pc, watcher);
  const auto& events = pc.trace().events();
  const auto file = [&run](const char* name) { return testing::ReadFile(run.dir.path() / name).value_or("?"); };

  EXPECT_EQ(file("display.log"), "") << "a headless run gives no display";
  EXPECT_EQ(file("stdin.log"), "/dev/null\n");
  EXPECT_EQ(file("channel.log").rfind("socket:", 0), 0u) << file("channel.log");
  EXPECT_EQ(file("variable.log"), "3");
  EXPECT_EQ(file("group.log"), file("pid.log")) << "it leads a process group of its own";
  EXPECT_NE(std::stoi(file("group.log")), static_cast<int>(getpgrp()));
  // Headless, virtual time stands still while it runs.
  const Nanos viewerStart = First(events, from, "exec", "tail", kView)->time;
  const TraceEvent* afterwards = First(events, from + 1, "console", "text",
                                       "Hope you liked those pictures, they took us ages to draw!!");
  ASSERT_NE(afterwards, nullptr);
  EXPECT_LT(afterwards->time - viewerStart, 5 * kNanosPerMilli);
  EXPECT_TRUE(GuestEvents(events, from, "").empty()) << "it never spoke on the channel";
}

struct WayOutCase {
  const char* name;
  bool breakBefore;  // the break key pressed before the interlude (during the plasma)
  Nanos stopAt;      // a stop, this long after the interlude began (-1: none)
  Nanos breakAt;     // the break key, this long after the interlude began (-1: none)
};

const WayOutCase kWaysOut[] = {
    {"BreakKeyDuringThePlasma", true, -1, -1},
    {"StopDuringTheFirstNarration", false, 5000 * kNanosPerMilli, -1},
    {"StopDuringThePictures", false, 17000 * kNanosPerMilli, -1},
    {"BreakKeyDuringThePictures", false, -1, 17000 * kNanosPerMilli},
    {"StopDuringTheSecondNarration", false, 40000 * kNanosPerMilli, -1},
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class InterludeWayOut : public ::testing::TestWithParam<WayOutCase> {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(AMBER_RUN_DIR) / "orbix.dat")) GTEST_SKIP() << "build the run-dir target";
    testing::UseRealViewer(run);
  }
  testing::RunDir run;
};

TEST_P(InterludeWayOut, PutsTheViewersNameBackAndLeavesNothingRunning) {
  const WayOutCase& c = GetParam();
  testing::TestPc pc;
  static Watcher* watcher;
  static testing::TestPc* current;
  static const WayOutCase* wayOut;
  Watcher w;
  watcher = &w;
  current = &pc;
  wayOut = &c;
  pc.machine().setFrontEnd(&w);
  const int code = runtime::RunProgram([] {
    current->startGraphics();
    Registers regs;
    regs.ax = 0x0013;
    Intr(0x10, regs);
    if (wayOut->breakBefore) current->machine().requestBreak();
    const Nanos start = current->machine().now();
    if (wayOut->stopAt >= 0) watcher->stopAt = start + wayOut->stopAt;
    if (wayOut->breakAt >= 0) watcher->breakAt = start + wayOut->breakAt;
    PictureShow();
  });
  pc.machine().setFrontEnd(nullptr);

  EXPECT_EQ(code, 255);
  EXPECT_EQ(testing::ReadFile(run.dir.path() / "orbix.dat"), run.viewer) << "the viewer has its name back";
  EXPECT_FALSE(fs::exists(run.dir.path() / "gifs.exe"));
  EXPECT_EQ(testing::ProcessesWorkingIn(run.dir.path().string()), std::vector<pid_t>{}) << "nothing the interlude ran is left";
  // The way out ran no program: the runtime's own rename gave the name back
  // after the last program the interlude ran.
  std::size_t lastRun = 0, rename = 0;
  const auto& events = pc.trace().events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].ev == "exec") lastRun = i;
    if (events[i].ev == "rename" && events[i].text("from") == "gifs.exe" && events[i].text("to") == "orbix.dat" &&
        events[i].integer("result") == 0)
      rename = i;
  }
  EXPECT_GT(rename, lastRun);
  EXPECT_NE(events[lastRun].text("tail"), kRestore);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterludeWayOut, ::testing::ValuesIn(kWaysOut), testing::ByName());

}  // namespace
}  // namespace amber
