// Start-up: the processor check, graphics start-up with its prompt loop, the
// exit handler, and the sequence of steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "driver/require_cpu286.h"
#include "driver/run_demo.h"
#include "driver/start_graphics.h"
#include "platform/graph/graph.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"
#include "support/frame_recorder.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

// Fixed answers for the probe: true stands for a processor older than the 286, so both outcomes
// can be tested on one host.
bool Pre286() { return true; }
bool Post286() { return false; }

// Installs a probe for the length of a scope. The destructor sets it back to nullptr even when a
// failed assertion leaves the test early, so the next test does not inherit it.
struct ProbeGuard {
  explicit ProbeGuard(ProcessorProbe p) { SetProcessorProbe(p); }
  ~ProbeGuard() { SetProcessorProbe(nullptr); }
};

// A front-end that types into the keyboard whenever the program waits for a key.
class Typist : public machine::FrontEnd {
 public:
  explicit Typist(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Starts a new line only when the last one has been typed in full. The added "\r" means an empty
  // answer is still one key: {"/nowhere", "", dir} gives a lone "\r" the second time. False, once
  // the lines run out, tells the machine that no input is coming.
  bool awaitInput(machine::Machine& m) override {
    if (pending_.empty()) {
      if (next_ >= lines_.size()) return false;
      pending_ = lines_[next_++] + "\r";
    }
    // A character is erased only after the keyboard has accepted it, so when push refuses one, it
    // and the rest wait in pending_ for the next call.
    while (!pending_.empty() && m.keyboard().push({0, static_cast<std::uint8_t>(pending_.front())}))
      pending_.erase(0, 1);
    return true;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
  std::string pending_;
};

TEST(RequireCpu286, AnOlderProcessorGetsOneLineAndExitCode1) {
  testing::TestPc t;
  ProbeGuard probe(&Pre286);
  // The first line gives the clearing something to remove, and StartGraphics would leave a mode
  // event in the trace if RequireCpu286 returned.
  const int code = runtime::RunProgram([] {
    WriteLine("left from before");
    RequireCpu286();
    StartGraphics();
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(t.consoleLines().back(), "You need a 286+ to run this powerful piece of code!");
  // 'Y' begins the message; on an uncleared screen this cell would still hold the 'l' of "left
  // from before".
  EXPECT_EQ(t.video().cell(0, 0).ch, 'Y') << "the screen was cleared first";
  EXPECT_TRUE(t.trace().eventsOf("mode").empty()) << "no graphics mode was ever set";
}

TEST(RequireCpu286, ALaterProcessorPassesSilently) {
  // Asks the real flags test directly, before the guard puts a fixed answer in its place.
  EXPECT_FALSE(FlagsTestSaysPre286()) << "the flags test on this machine";
  testing::TestPc t;
  ProbeGuard probe(&Post286);
  const int code = runtime::RunProgram([] { RequireCpu286(); });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(t.consoleLines().empty());
}

TEST(StartGraphics, SucceedsFirstTimeOnVgaWithTheExitHandlerInstalled) {
  testing::TestPc t;
  const int code = runtime::RunProgram([] {
    StartGraphics();
    // These checks run inside the program because the exit handler has closed graphics again by
    // the time RunProgram returns.
    EXPECT_EQ(GetExitProc(), &GraphExitHandler);
    EXPECT_EQ(GetMaxX(), 639);
    EXPECT_EQ(runtime::CurrentRuntime().machine().video().biosMode(), machine::kMode640x480x16);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(t.consoleLines().empty());
  EXPECT_TRUE(t.trace().eventsOf("file").empty());
  // The exit handler closed graphics: back to the text mode of before.
  EXPECT_EQ(t.video().biosMode(), machine::kModeText80x25);
  const auto modes = t.trace().eventsOf("mode");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].integer("mode"), 18);
  EXPECT_EQ(modes[1].integer("mode"), 3);
}

TEST(StartGraphics, NoDisplayIsMissingHardware) {
  machine::MachineConfig c;
  c.displayPresent = false;
  testing::TestPc t(c);
  const int code = runtime::RunProgram([] { StartGraphics(); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(t.consoleLines(), (std::vector<std::string>{"Graphics error: Graphics hardware not detected"}));
}

TEST(StartGraphics, AMissingDriverAsksForItsDirectoryUntilFound) {
  // The driver below the current directory: an empty answer does not find it.
  const testing::ScratchDir scratch("bgi");
  const fs::path dir = scratch.path() / "drivers";
  fs::create_directories(dir);
  { std::ofstream(dir / "EGAVGA.BGI") << "driver"; }

  machine::MachineConfig c;
  // With no driver linked in, start-up depends on finding EGAVGA.BGI on disk, which is what brings
  // up the prompt.
  c.driverLinkedIn = false;
  testing::TestPc t(c);
  Typist typist({"/nowhere", "", dir.string()});
  t.machine().setFrontEnd(&typist);
  const int code = runtime::RunProgram([] {
    StartGraphics();
    Halt(0);
  });
  // The typist is destroyed before the machine, being declared after it, so it is detached first
  // to leave no dangling pointer.
  t.machine().setFrontEnd(nullptr);
  EXPECT_EQ(code, 0);
  const std::string err = "Graphics error: Device driver file not found (EGAVGA.BGI)";
  const std::string prompt = "Enter full path to BGI driver or type <Ctrl-Break> to quit:";
  // Each failed attempt adds four rows: error, prompt, the answer as typed, and a blank one. The
  // empty answer therefore shows as two empty strings in a row.
  const std::vector<std::string> expected = {err, prompt, "/nowhere", "", err, prompt, "", "",
                                             err, prompt, dir.string(), ""};
  EXPECT_EQ(t.consoleLines(), expected);
  EXPECT_EQ(t.trace().eventsOf("exit").back().integer("code"), 0);

  // Before each of the three attempts: the driver and the four fonts, in
  // order, then InitGraph with the path typed at the previous prompt.
  std::vector<std::string> calls;
  for (const machine::TraceEvent& e : t.trace().eventsOf("graph")) {
    const std::string op = e.text("op");
    if (op == "RegisterBGIdriver" || op == "RegisterBGIfont") calls.push_back(op + " " + e.text("name"));
    if (op == "InitGraph") calls.push_back("InitGraph " + e.text("path"));
  }
  std::vector<std::string> expectedCalls;
  // The paths of the three attempts that fail: the first is empty because nothing has been asked
  // yet, the third because the second answer was just Enter. The fourth attempt, added after the
  // loop, uses the real directory. Registration is expected again before every InitGraph.
  for (const std::string& path : {std::string(), std::string("/nowhere"), std::string()}) {
    for (const char* reg : {"RegisterBGIdriver EGAVGA", "RegisterBGIfont GOTH", "RegisterBGIfont SANS",
                            "RegisterBGIfont LITT", "RegisterBGIfont TRIP"})
      expectedCalls.push_back(reg);
    expectedCalls.push_back("InitGraph " + path);
  }
  for (const char* reg : {"RegisterBGIdriver EGAVGA", "RegisterBGIfont GOTH", "RegisterBGIfont SANS",
                          "RegisterBGIfont LITT", "RegisterBGIfont TRIP"})
    expectedCalls.push_back(reg);
  expectedCalls.push_back("InitGraph " + dir.string());
  EXPECT_EQ(calls, expectedCalls);
}

TEST(StartGraphics, TheBreakKeyAtThePromptEndsWith255) {
  machine::MachineConfig c;
  c.driverLinkedIn = false;
  testing::TestPc t(c);
  // With no lines, awaitInput returns false on its first call, and the wait at the prompt ends as
  // a break: "^C" on the screen and exit code 255.
  Typist typist({});  // nothing will ever be typed: input closed
  t.machine().setFrontEnd(&typist);
  const int code = runtime::RunProgram([] { StartGraphics(); });
  t.machine().setFrontEnd(nullptr);
  EXPECT_EQ(code, 255);
  EXPECT_EQ(t.consoleLines().back(), "^C");
}

TEST(RunDemo, StepsCanBeFoundByNameOrNumber) {
  // Steps count from 1, which leaves 0 free to mean not found; "0" as text is therefore no step
  // either. The count doubles as the number of the last step, Halt.
  EXPECT_EQ(FindDemoStep("RequireCpu286"), 1);
  EXPECT_EQ(FindDemoStep("StartGraphics"), 2);
  EXPECT_EQ(FindDemoStep("2"), 2);
  EXPECT_EQ(FindDemoStep("NoSuchStep"), 0);
  EXPECT_EQ(FindDemoStep("0"), 0);
  EXPECT_STREQ(DemoStepName(DemoStepCount()), "Halt");
}

}  // namespace
}  // namespace amber
