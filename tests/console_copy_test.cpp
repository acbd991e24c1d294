// The console's copy of each line on a descriptor of the host's (standard
// output unless told otherwise): the same rows as the text screen shows,
// never longer than the screen is wide, and dropped once a stop is asked
// for, so that a full pipe cannot hold the end of a run up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"
#include "support/case_names.h"
#include "support/test_pc.h"
#include "support/text_screen_log.h"

namespace amber {
namespace {

// A pipe whose write end takes the console's copy.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    close(read);
    close(write);
  }
  std::string drain() const {
    fcntl(read, F_SETFL, O_NONBLOCK);
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    return all;
  }
};

struct WrapCase {
  const char* name;
  std::string text;  // written with a line break after it
  std::vector<std::size_t> lines;  // the lengths of the lines that come of it
};

const WrapCase kWraps[] = {
    {"AShortLine", std::string(79, 'a'), {79}},
    {"ALineAsWideAsTheScreenLeavesAnEmptyRowAfterIt", std::string(80, 'b'), {80, 0}},
    {"ALongLineTakesRowAfterRow", std::string(200, 'c'), {80, 80, 40}},
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class ConsoleWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ConsoleWrap, TheCopyAndTheTraceGetTheScreensRows) {
  const WrapCase& c = GetParam();
  testing::TestPc pc;
  Pipe copy;
  pc.pc().runtime().setEchoDescriptor(copy.write);
  TextMode3();
  WriteLine(c.text);

  std::string expectedCopy;
  std::size_t at = 0;
  for (const std::size_t length : c.lines) {
    expectedCopy += c.text.substr(at, length) + "\n";
    at += length;
  }
  EXPECT_EQ(copy.drain(), expectedCopy);
  const auto lines = pc.consoleLines();
  ASSERT_EQ(lines.size(), c.lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), c.lines[i]);
    EXPECT_EQ(testing::TextRow(pc.video(), static_cast<int>(i)), lines[i]) << "row " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleWrap, ::testing::ValuesIn(kWraps), testing::ByName());

// Standard output a pipe nobody reads: the line waits for room only until a
// stop is asked for, then the copy is dropped and the run goes on to its end.
TEST(ConsoleCopy, AFullPipeHoldsTheRunOnlyUntilAStop) {
  testing::TestPc pc;
  Pipe full;
  fcntl(full.write, F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'z');
  while (::write(full.write, block.data(), block.size()) > 0) {
  }
  fcntl(full.write, F_SETFL, 0);
  pc.pc().runtime().setEchoDescriptor(full.write);
  machine::Machine& m = pc.machine();
  std::thread stopper([&m] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m.requestTermination();
  });
  m.beginShutdown();  // the way out, where time passes without throwing
  WriteLine("nobody reads this");
  WriteLine("nor this");
  stopper.join();

  EXPECT_EQ(pc.consoleLines(), (std::vector<std::string>{"nobody reads this", "nor this"}))
      << "the screen and the trace have them all the same";
  const std::string inPipe = full.drain();
  EXPECT_EQ(inPipe.find("nobody"), std::string::npos);
  EXPECT_EQ(inPipe.find("nor this"), std::string::npos);
}

}  // namespace
}  // namespace amber
