// Programs run through Exec that misuse the guest channel or the console, on
// a headless PC: floods of requests with no reply read, output with no line
// break, a program of someone else's in a stretch nobody sees, the host
// beginning to show the run in the middle of a hold, and a pause of the
// player while a program runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/front_end.h"
#include "platform/runtime/guest_protocol.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"
#include "support/case_names.h"
#include "support/interlude_dir.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"
#include "support/text_screen_log.h"
#include "support/watched_child.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::kNanosPerMilli;
using machine::Nanos;
using testing::kExecutable;
using testing::ReadFile;
using testing::WriteFile;

constexpr std::size_t kKeyReplyBytes = guest::kLengthBytes + 5;  // type, status, taken, scan, character

// `count` read-key requests, framed, back to back.
std::string KeyReads(std::size_t count) {
  guest::MessageWriter w(static_cast<std::uint8_t>(guest::Request::ReadKey));
  const auto& one = w.framed();
  std::string all;
  all.reserve(one.size() * count);
  for (std::size_t i = 0; i < count; ++i) all.append(one.begin(), one.end());
  return all;
}

std::string Hold(std::uint32_t ms) {
  guest::MessageWriter w(static_cast<std::uint8_t>(guest::Request::Hold));
  const auto& framed = w.u32(ms).framed();
  return std::string(framed.begin(), framed.end());
}

// Runs `script` as a program through Exec from the scratch directory.
void RunGuest(const testing::ScratchDir& dir, const std::string& script) {
  WriteFile(dir.path() / "guest", "#!/bin/sh\n" + script, kExecutable);
  Exec((dir.path() / "guest").string(), "");
}

struct FloodCase {
  const char* name;
  std::size_t requests;
  bool readsReplies;  // reads them all once it has sent everything
  bool overflows;     // more replies wait than are kept: the channel is closed
};

const FloodCase kFloods[] = {
    {"AThousandRequestsBeforeAnyReply", 1000, true, false},
    {"EightyThousandKeyReads", 80000, true, false},
    {"RepliesNeverRead", 300000, false, true},
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

class GuestFlood : public ::testing::TestWithParam<FloodCase> {};

TEST_P(GuestFlood, RequestsAreReadOnWhileRepliesWaitUpToABound) {
  const FloodCase& c = GetParam();
  testing::ScratchDir dir("flood");
  WriteFile(dir.path() / "requests.bin", KeyReads(c.requests), testing::kPlain);
  const std::size_t replyBytes = c.requests * kKeyReplyBytes;
  std::string script = "cat requests.bin >&3 || echo refused > refused.txt\n";
  if (c.readsReplies) script += "head -c " + std::to_string(replyBytes) + " <&3 > replies.bin\n";
  testing::TestPc pc;
  ::testing::internal::CaptureStderr();
  RunGuest(dir, script);
  const std::string said = ::testing::internal::GetCapturedStderr();

  const auto keys = pc.trace().eventsOf("guest");
  std::size_t served = 0;
  bool overflow = false;
  for (const auto& e : keys) {
    if (e.text("op") == "key") ++served;
    if (e.text("op") == "overflow") overflow = true;
  }
  EXPECT_EQ(overflow, c.overflows);
  if (c.overflows) {
    EXPECT_NE(said.find("without reading the replies"), std::string::npos) << said;
    EXPECT_LT(served, c.requests);
    EXPECT_GT(served * kKeyReplyBytes, std::size_t{1} << 20) << "replies are kept up to the bound";
  } else {
    EXPECT_EQ(said, "");
    EXPECT_EQ(served, c.requests);
    EXPECT_EQ(ReadFile(dir.path() / "replies.bin").value_or("").size(), replyBytes) << "every reply arrived";
    EXPECT_FALSE(fs::exists(dir.path() / "refused.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GuestFlood, ::testing::ValuesIn(kFloods), testing::ByName());

TEST(GuestOutput, AnEndlessLineWrapsAtTheScreensWidth) {
  testing::ScratchDir dir("endless");
  testing::TestPc pc;
  constexpr std::size_t kBytes = 300010;
  RunGuest(dir, "head -c " + std::to_string(kBytes) + " /dev/zero | tr '\\0' x\n");
  const auto lines = pc.consoleLines();
  std::size_t total = 0;
  for (const std::string& l : lines) {
    ASSERT_EQ(l.size(), 80u) << "every console line is one row of the screen";
    total += l.size();
  }
  EXPECT_EQ(total, kBytes / 80 * 80);
  EXPECT_EQ(testing::TextRow(pc.video(), machine::kTextRows - 1).size(), kBytes % 80) << "the rest is on the screen";
}

// A stretch nobody sees (before the part the host shows): the program runs as
// in a headless run, and one that has not spoken on the channel after a
// second is ended as a program of someone else's.
TEST(UnseenGuest, AProgramThatNeverSpeaksIsEndedAfterASecond) {
  testing::ScratchDir dir("unseen");
  testing::TestPc pc;
  pc.machine().setPresenting(false);
  const Nanos before = pc.machine().now();
  RunGuest(dir, "echo $$ > pid.txt\nsleep 30\necho done > done.txt\n");
  const std::string pid = ReadFile(dir.path() / "pid.txt").value_or("");
  ASSERT_FALSE(pid.empty()) << "the program ran while the run was unseen";
  EXPECT_FALSE(testing::ProcessRunning(std::stoi(pid)));
  EXPECT_FALSE(fs::exists(dir.path() / "done.txt"));
  EXPECT_LT(pc.machine().now() - before, 5 * kNanosPerMilli) << "virtual time stood still meanwhile";
}

// Begins to show the run at a chosen refresh, as the player does at the end
// of a seek, and may pause it there.
class ShowFrom : public machine::FrontEnd {
 public:
  Nanos showAt = -1;
  void reached(machine::Machine& m, Nanos t) override {
    if (showAt >= 0 && t >= showAt && !m.presenting()) m.setPresenting(true);
    if (atRefresh) atRefresh(m, t);
  }
  std::function<void(machine::Machine&, Nanos)> atRefresh;
};

TEST(UnseenGuest, KeysCountOnceTheHostBeginsToShowTheRunInTheMiddleOfAHold) {
  testing::ScratchDir dir("seek-in-hold");
  WriteFile(dir.path() / "hold.bin", Hold(5000), testing::kPlain);
  testing::TestPc pc;
  ShowFrom front;
  pc.machine().setFrontEnd(&front);
  pc.machine().setPresenting(false);
  front.showAt = pc.machine().now() + 1000 * kNanosPerMilli;
  // Typed before: a straight headless run has no key, and an unseen stretch neither.
  pc.machine().keyboard().push({0x39, ' '});
  RunGuest(dir, "cat hold.bin >&3\nhead -c 7 <&3 > reply.bin\n");
  pc.machine().setFrontEnd(nullptr);

  std::vector<machine::TraceEvent> holds;
  for (const auto& e : pc.trace().eventsOf("guest"))
    if (e.text("op") == "hold") holds.push_back(e);
  ASSERT_EQ(holds.size(), 1u) << "traced once the run is shown";
  EXPECT_EQ(holds[0].text("end"), "key");
  EXPECT_NEAR(static_cast<double>(holds[0].time - front.showAt), 0.0, 20.0 * kNanosPerMilli);
  const std::string reply = ReadFile(dir.path() / "reply.bin").value_or("");
  ASSERT_EQ(reply.size(), 7u);
  EXPECT_EQ(reply[6], static_cast<char>(guest::HoldEnd::KeyWaiting));
}

char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

// Waits (a hang guard, not a speed check) for the process to be or not to be stopped.
bool BecomesStopped(pid_t pid, bool stopped) {
  for (int i = 0; i < 2000; ++i) {
    if ((ProcessState(pid) == 'T') == stopped) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(PausedGuest, ItsGroupStandsStillWhileThePlayerHoldsVirtualTime) {
  testing::ScratchDir dir("pause");
  WriteFile(dir.path() / "hold.bin", Hold(2000), testing::kPlain);
  testing::TestPc pc;
  ShowFrom front;
  pc.machine().setFrontEnd(&front);
  const Nanos pauseAt = pc.machine().now() + 500 * kNanosPerMilli;
  bool stoppedWhilePaused = false;
  bool goesOnAfter = false;
  front.atRefresh = [&](machine::Machine& m, Nanos t) {
    if (t < pauseAt || stoppedWhilePaused) return;
    const std::string pid = ReadFile(dir.path() / "pid.txt").value_or("");
    if (pid.empty()) return;
    m.notePaused(true);
    stoppedWhilePaused = BecomesStopped(std::stoi(pid), true);
    m.notePaused(false);
    goesOnAfter = BecomesStopped(std::stoi(pid), false);
  };
  RunGuest(dir, "echo $$ > pid.txt\ncat hold.bin >&3\nhead -c 7 <&3 > reply.bin\n");
  pc.machine().setFrontEnd(nullptr);

  EXPECT_TRUE(stoppedWhilePaused);
  EXPECT_TRUE(goesOnAfter);
  EXPECT_EQ(ReadFile(dir.path() / "reply.bin").value_or("").size(), 7u) << "and it ran to its end";
  // Nothing is told of a pause once the program is gone.
  pc.machine().notePaused(true);
  pc.machine().notePaused(false);
}

}  // namespace
}  // namespace amber
