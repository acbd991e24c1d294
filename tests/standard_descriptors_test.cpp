// The real program started with one of its standard descriptors closed
// (`>&-`, `2>&-`, `<&-`). The first files it opens must not take their
// numbers: the console's text, meant for the terminal, would end up inside a
// trace, a capture, a WAV file or a recording. Each output still holds only
// what it should, whole.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/media_probe.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"
#include "support/wav_file.h"

extern char** environ;

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;

struct DescriptorCase {
  const char* name;
  int closed;  // the descriptor the program starts without
};

const DescriptorCase kDescriptorCases[] = {
    {"StandardOutputClosed", STDOUT_FILENO},
    {"StandardErrorClosed", STDERR_FILENO},
    {"StandardInputClosed", STDIN_FILENO},
};

void PrintTo(const DescriptorCase& c, std::ostream* os) { *os << c.name; }

// Runs `args` with descriptor `closed` closed and the other two of standard
// output and error to `output`; the exit status, or -1.
int RunWithout(int closed, const std::vector<std::string>& args, const std::string& output) {
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO})
    if (fd != closed) posix_spawn_file_actions_addopen(&actions, fd, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (closed != STDIN_FILENO) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, closed);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ClosedDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ClosedDescriptor, EveryOutputHoldsOnlyWhatItShould) {
  const DescriptorCase& c = GetParam();
  const bool record = testing::ProgramOnPath("ffmpeg").has_value();
  RunDirCopy run("descriptors");
  // The star field, and the text screen after it, whose lines go to the console.
  // Not quiet: the progress lines go to standard error meanwhile.
  std::vector<std::string> args = {run.program(), "--headless", "--seed", "1", "--from", "StarField", "--to",
                                   "FirstTextScreen", "--trace", run.file("t.jsonl"), "--opl-capture",
                                   run.file("c.dro"), "--wav", run.file("a.wav")};
  if (record) args.insert(args.end(), {"--record", run.file("v.mkv")});
  ASSERT_EQ(RunWithout(c.closed, args, run.outputFile()), 0) << run.output();
  if (c.closed != STDOUT_FILENO) {
    EXPECT_NE(run.output().find("Pretty good start huh?!"), std::string::npos) << "the console still reached stdout";
  }

  // The trace: one JSON object a line, and nothing else.
  std::ifstream trace(run.file("t.jsonl"));
  std::size_t lines = 0;
  for (std::string line; std::getline(trace, line); ++lines) {
    ASSERT_TRUE(line.size() >= 2 && line.front() == '{' && line.back() == '}') << "line " << lines + 1 << ": " << line;
    ASSERT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
  }
  EXPECT_GT(lines, 1000u);
  const auto events = run.trace("t.jsonl");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["ev"], "exit");

  // The capture begins with its magic, and says how many pairs follow.
  const std::string dro = testing::FileBytes(run.file("c.dro"));
  ASSERT_GT(dro.size(), 26u);
  EXPECT_EQ(dro.substr(0, 8), "DBRAWOPL");
  const std::vector<std::uint8_t> droBytes(dro.begin(), dro.end());
  const std::size_t codemap = droBytes[25];
  EXPECT_EQ(dro.size(), 26 + codemap + 2 * std::size_t{testing::U32(droBytes, 12)});
  EXPECT_EQ(dro.find("Pretty good"), std::string::npos);

  // The WAV file's header matches its length.
  const std::vector<std::uint8_t> wav = testing::ReadAll(run.file("a.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(testing::U32(wav, 4), wav.size() - 8);
  EXPECT_EQ(testing::U32(wav, 40), wav.size() - 44);

  if (record) {
    ASSERT_TRUE(fs::exists(run.file("v.mkv"))) << run.output();
    EXPECT_EQ(testing::Probe(run.file("v.mkv"), "v:0", "codec_name")["codec_name"], "h264");
    EXPECT_EQ(testing::Probe(run.file("v.mkv"), "a:0", "codec_name")["codec_name"], "aac");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosedDescriptor, ::testing::ValuesIn(kDescriptorCases), testing::ByName());

}  // namespace
}  // namespace amber
