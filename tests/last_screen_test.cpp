// The program's last words stay to be read: the exit's return to the text
// mode already showing keeps the screen, and a run that went the whole way
// holds its last screen a while after the end (for a window, until a key,
// within limits), without changing its exit code or its exit event.
#include <gtest/gtest.h>

#include "platform/graph/graph.h"
#include "platform/machine/video_mode.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"
#include "support/case_names.h"
#include "support/media_probe.h"
#include "support/run_dir_copy.h"
#include "support/test_pc.h"
#include "support/text_screen_log.h"

namespace amber {
namespace {

using machine::kNanosPerMilli;
using machine::kNanosPerSecond;
using machine::Nanos;

struct CloseCase {
  const char* name;
  int modeAtTheEnd;
  bool kept;
};

const CloseCase kCloses[] = {
    {"FromTheTextModeShowing", machine::kModeText80x25, true},
    {"FromMode13h", machine::kMode320x200x256, false},
    {"From640x480", machine::kMode640x480x16, false},
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseGraphBack : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseGraphBack, KeepsTheScreenOnlyWhereItsModeIsShowingAlready) {
  const CloseCase& c = GetParam();
  testing::TestPc pc;
  pc.startGraphics();
  TextMode3();
  ClrScr();
  WriteLine("Bye-Bye!");
  if (c.modeAtTheEnd != machine::kModeText80x25) pc.machine().setVideoMode(c.modeAtTheEnd);
  CloseGraph();
  EXPECT_EQ(pc.video().biosMode(), machine::kModeText80x25);
  const auto modes = pc.trace().eventsOf("mode");
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(modes.back().integer("mode"), machine::kModeText80x25);
  EXPECT_EQ(modes.back().find("keep") != nullptr, c.kept);
  EXPECT_EQ(testing::TextRow(pc.video(), 0), c.kept ? "Bye-Bye!" : "");
  if (c.kept) {
    EXPECT_EQ(pc.video().cursorRow(), 1) << "the cursor stays under the last line";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloseGraphBack, ::testing::ValuesIn(kCloses), testing::ByName());

struct HoldCase {
  const char* name;
  Nanos hold;
  Nanos untilKey;
  Nanos keyAt;   // after the end (-1: none); before it: a key typed during the program
  Nanos stopAt;  // after the end (-1: none)
  bool wholeRun;
  Nanos held;  // how long the machine ran on after the end
};

constexpr Nanos S = kNanosPerSecond;
constexpr Nanos kNoKey = -1 * S;

const HoldCase kHolds[] = {
    {"NotAskedFor", 0, 0, kNoKey, -1, true, 0},
    {"RecordingHoldsFiveSeconds", 5 * S, 0, kNoKey, -1, true, 5 * S},
    {"WindowWaitsForAKey", 5 * S, 10 * S, 7 * S, -1, true, 7 * S},
    {"WindowWaitsAtMostTenSecondsMore", 5 * S, 10 * S, kNoKey, -1, true, 15 * S},
    {"AKeyDuringTheFirstFiveSecondsEndsItAfterThem", 5 * S, 10 * S, 2 * S, -1, true, 5 * S},
    {"AKeyTypedDuringTheProgramDoesNotCount", 5 * S, 10 * S, -2, -1, true, 15 * S},
    {"AStopEndsIt", 5 * S, 10 * S, kNoKey, 2 * S, true, 2 * S},
    {"NotAfterAStretchOfTheDemo", 5 * S, 10 * S, kNoKey, -1, false, 0},
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

// Types a key or asks for the end at chosen moments.
class Visitor : public machine::FrontEnd {
 public:
  Nanos keyAt = -1;
  Nanos stopAt = -1;
  void reached(machine::Machine& m, Nanos t) override {
    if (keyAt >= 0 && t >= keyAt) {
      m.keyboard().push({0x39, ' '});
      keyAt = -1;
    }
    if (stopAt >= 0 && t >= stopAt) {
      m.requestTermination();
      stopAt = -1;
    }
  }
};

class LastScreenHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(LastScreenHold, KeepsTheLastScreenWithoutChangingTheEnd) {
  const HoldCase& c = GetParam();
  testing::TestPc pc;
  Visitor visitor;
  pc.machine().setFrontEnd(&visitor);
  runtime::Runtime& rt = pc.pc().runtime();
  rt.setStepRange({1, c.wholeRun ? 2 : 3});
  rt.setLastScreenHold({c.hold, c.untilKey});
  static Nanos end;
  static const HoldCase* current;
  static Visitor* v;
  static machine::Machine* m;
  current = &c;
  v = &visitor;
  m = &pc.machine();
  const int code = runtime::RunProgram([] {
    BeginStep(1, "Something");
    BeginStep(2, "CreditsScreen");
    TextMode3();
    WriteLine("Bye-Bye!");
    if (current->keyAt == -2) m->keyboard().push({0x1C, '\r'});
    end = m->now();
    if (current->keyAt >= 0) v->keyAt = end + current->keyAt;
    if (current->stopAt >= 0) v->stopAt = end + current->stopAt;
  });
  pc.machine().setFrontEnd(nullptr);

  EXPECT_EQ(code, 0);
  EXPECT_TRUE(rt.programEndedBeforeStop()) << "a stop during the hold cuts short only what is shown";
  const auto exits = pc.trace().eventsOf("exit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].integer("code"), 0);
  EXPECT_LT(exits[0].time - end, 10 * kNanosPerMilli) << "the exit event is the program's end";
  const Nanos held = pc.machine().now() - exits[0].time;
  EXPECT_GE(held, c.held);
  EXPECT_LT(held, c.held + 15 * kNanosPerMilli);
  EXPECT_EQ(testing::TextRow(pc.video(), 0), "Bye-Bye!");
}

INSTANTIATE_TEST_SUITE_P(Cases, LastScreenHold, ::testing::ValuesIn(kHolds), testing::ByName());

// The program itself: a recording of the credits, the demo's last step,
// lasts five seconds past the end, which shows them all along.
TEST(LastScreenRecording, TheCreditsStayFiveSecondsPastTheEnd) {
  testing::RunDirCopy run("credits-hold");
  const std::string video = run.file("credits.mkv");
  const auto result = run.run({"--headless", "--quiet", "--seed", "7", "--from", "CreditsScreen", "--record", video,
                               "--trace", run.file("trace.jsonl")});
  ASSERT_TRUE(result.ended);
  ASSERT_EQ(result.exitStatus, 0) << run.output();
  const auto trace = run.trace("trace.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["ev"], "exit") << "nothing is traced after the end";
  double shown = -1;
  for (const auto& l : trace)
    if (l["ev"] == "step" && l["name"] == "CreditsScreen") shown = l.number("t");
  ASSERT_GE(shown, 0);
  const double programMs = trace.back().number("t") - shown;
  const double videoMs = std::stod(testing::Probe(video, "", "duration").at("duration")) * 1000.0;
  EXPECT_NEAR(videoMs, programMs + 5000.0, 40.0);
  // Its last second: the credits, unchanged (a little light on a black
  // screen), up to the end; the video holds a frame for each change of the
  // picture and one more at its end.
  const auto frames = testing::DecodeLuma(video, run.file("luma.raw"), 80, 50);
  const auto times = testing::VideoFrames(video);
  ASSERT_EQ(frames.size(), times.size());
  ASSERT_FALSE(frames.empty());
  EXPECT_GT(times.back().time * 1000.0, videoMs - 40.0) << "the last picture is held to the end";
  const auto& last = frames.back();
  std::size_t lit = 0;
  for (const std::uint8_t y : last) lit += y > 64 ? 1 : 0;
  EXPECT_GT(lit, 20u) << "the credits are on the screen";
  std::size_t lastSecond = frames.size() - 1;
  while (lastSecond > 0 && times[lastSecond - 1].time * 1000.0 >= videoMs - 1000.0) --lastSecond;
  for (std::size_t i = lastSecond > 0 ? lastSecond - 1 : 0; i < frames.size(); ++i) {
    std::size_t differ = 0;
    for (std::size_t p = 0; p < last.size(); ++p) differ += (frames[i][p] > 64) != (last[p] > 64) ? 1 : 0;
    EXPECT_LT(differ, 6u) << "frame " << i;
  }
}

}  // namespace
}  // namespace amber
