// Outputs to places that are not plain files in a plain directory: pipes and
// sockets, a directory that is missing or turns read-only, a time after the
// run, another user's file. The real program runs on each and is judged by
// its exit code, what it said and what it left.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/run_dir_copy.h"
#include "support/screenshot_gate.h"
#include "support/unprivileged.h"
#include "support/watched_child.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;

// The first line the demo prints: seen only when the demo ran.
constexpr const char* kFirstNarration = "Pretty good start";

// A Unix socket bound at a path for as long as it lives.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~BoundSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

struct PlaceCase {
  const char* name;
  // Makes the place in the run directory; returns its name there.
  std::function<std::string(RunDirCopy&, std::unique_ptr<BoundSocket>&)> place;
  // The options that write to it.
  std::function<std::vector<std::string>(const std::string& place)> options;
  int exitCode;
  const char* says;  // part of what the program says about it; null for nothing
  bool demoRuns;     // whether the demo runs at all
};

std::string Fifo(RunDirCopy& run, const std::string& name) {
  EXPECT_EQ(::mkfifo(run.file(name).c_str(), 0600), 0);
  return run.file(name);
}

const PlaceCase kPlaceCases[] = {
    {"CaptureIntoAFifo", [](RunDirCopy& run, auto&) { return Fifo(run, "c.dro"); },
     [](const std::string& p) { return std::vector<std::string>{"--opl-capture", p}; }, 2, "pipe or a socket", false},
    {"CaptureIntoASocket",
     [](RunDirCopy& run, std::unique_ptr<BoundSocket>& socket) {
       socket = std::make_unique<BoundSocket>(run.file("c.vgm"));
       EXPECT_TRUE(socket->bound());
       return run.file("c.vgm");
     },
     [](const std::string& p) { return std::vector<std::string>{"--opl-capture", p}; }, 2, "pipe or a socket", false},
    {"ScreenshotIntoAMissingDirectory", [](RunDirCopy& run, auto&) { return run.file("missing/a.png"); },
     [](const std::string& p) { return std::vector<std::string>{"--screenshot-at", "20000:" + p}; }, 1,
     "missing/a.png: cannot create a file in", false},
    {"ScreenshotAfterTheRunsEnd", [](RunDirCopy& run, auto&) { return run.file("x.png"); },
     [](const std::string& p) { return std::vector<std::string>{"--to", "FirstTextScreen", "--screenshot-at", "999999:" + p}; },
     1, "at 999999 ms the run had ended", true},
};

class OutputPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OutputPlace, IsWrittenOrRefusedAsItAllows) {
  const PlaceCase& c = GetParam();
  RunDirCopy run("output-place");
  std::unique_ptr<BoundSocket> socket;
  const std::string place = c.place(run, socket);
  std::vector<std::string> args = {"--headless", "--seed", "1", "--quiet"};
  for (const std::string& a : c.options(place)) args.push_back(a);
  const auto result = run.run(args);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, c.exitCode) << run.output();
  if (c.says != nullptr) {
    EXPECT_NE(run.output().find(c.says), std::string::npos) << run.output();
    EXPECT_NE(run.output().find(fs::path(place).filename().string()), std::string::npos) << run.output();
  }
  EXPECT_EQ(run.output().find(kFirstNarration) != std::string::npos, c.demoRuns) << run.output();
  // Nothing was made where nothing could be written.
  struct stat st{};
  if (::stat(place.c_str(), &st) == 0) {
    EXPECT_FALSE(S_ISREG(st.st_mode)) << place;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputPlace, ::testing::ValuesIn(kPlaceCases), testing::ByName());

TEST(OutputPlace, AnFmCaptureToTheNullDeviceRuns) {
  RunDirCopy run("capture-null");
  // The name says the format; the device takes it.
  fs::create_symlink("/dev/null", run.path() / "c.dro");
  const auto result = run.run({"--headless", "--seed", "1", "--quiet", "--to", "SpectrumScene", "--opl-capture",
                               run.file("c.dro")});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << run.output();
  EXPECT_TRUE(fs::is_symlink(run.path() / "c.dro"));
}

// Sound into a pipe: the header cannot be filled in afterwards, so it says
// "until the end" as a stream's header does, and the samples are those a
// file gets.
TEST(OutputPlace, AWavIntoAFifoHasTheStreamingHeaderAndTheSameSound) {
  RunDirCopy run("wav-fifo");
  const std::vector<std::string> common = {"--headless", "--seed", "1", "--quiet", "--from", "SpectrumScene", "--to",
                                           "SpectrumScene", "--wav"};
  std::vector<std::string> toFile = common;
  toFile.push_back(run.file("file.wav"));
  ASSERT_EQ(run.run(toFile).exitStatus, 0) << run.output();
  const std::string file = testing::FileBytes(run.path() / "file.wav");
  ASSERT_GT(file.size(), 44u);

  const std::string fifo = Fifo(run, "pipe.wav");
  std::string streamed;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    streamed.assign(std::istreambuf_iterator<char>(in), {});
  });
  std::vector<std::string> toFifo = common;
  toFifo.push_back(fifo);
  const auto result = run.run(toFifo);
  reader.join();
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << run.output();
  EXPECT_EQ(run.output().find("amber-horizon:"), std::string::npos) << run.output();
  ASSERT_EQ(streamed.size(), file.size());
  const auto u32 = [](const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
  };
  EXPECT_EQ(u32(streamed, 4), 0xFFFFFFFFu) << "RIFF size";
  EXPECT_EQ(u32(streamed, 40), 0xFFFFFFFFu) << "data size";
  EXPECT_EQ(u32(file, 40), file.size() - 44);
  EXPECT_EQ(streamed.substr(44), file.substr(44));
}

// Written over as root, another user's file stays that user's, with its
// group and permissions.
TEST(OutputPlace, AFileWrittenOverKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file to another user";
  RunDirCopy run("owner-kept");
  const std::string wav = run.file("theirs.wav");
  std::ofstream(wav) << "earlier";
  ASSERT_EQ(::chown(wav.c_str(), testing::kUnprivilegedId, testing::kUnprivilegedId), 0);
  ASSERT_EQ(::chmod(wav.c_str(), 0640), 0);
  const auto result = run.run({"--headless", "--seed", "1", "--quiet", "--to", "StartGraphics", "--wav", wav});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << run.output();
  struct stat st{};
  ASSERT_EQ(::stat(wav.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, static_cast<uid_t>(testing::kUnprivilegedId));
  EXPECT_EQ(st.st_gid, static_cast<gid_t>(testing::kUnprivilegedId));
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(testing::FileBytes(wav).substr(0, 4), "RIFF");
}

// The output's directory made read-only while the run writes: the file
// cannot take its name, its scratch copy cannot be removed, and the message
// gives that copy's full name for the person to remove it.
TEST(OutputPlace, AScratchFileThatCannotBeRemovedIsNamedInFull) {
  const auto unprivileged = testing::UnprivilegedPrefix();
  if (!unprivileged) GTEST_SKIP() << "setpriv is not installed";
  RunDirCopy run("read-only-mid-run");
  const fs::path out = run.path() / "out";
  fs::create_directory(out);
  testing::OpenToEveryone(run.path());
  testing::OpenToEveryone(out);
  testing::ScreenshotGate gate(run.file("gate.png"));
  ASSERT_TRUE(gate.ready());
  fs::permissions(gate.path(), fs::perms::all);
  std::vector<std::string> args = *unprivileged;
  for (const std::string& a : {run.program(), std::string("--headless"), std::string("--seed"), std::string("1"),
                               std::string("--quiet"), std::string("--to"), std::string("BarsAndTitle"),
                               std::string("--wav"), (out / "a.wav").string(), std::string("--screenshot-at"),
                               "12000:" + gate.path()})
    args.push_back(a);
  testing::WatchedChild child(args, run.outputFile());
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.waitUntil([&] { return child.holdsOpen(gate.path()); })) << run.output();
  fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  gate.drain();
  const auto result = child.waitForEnd(std::chrono::seconds(60), [&] { gate.drain(); });
  testing::OpenToEveryone(out);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 1) << run.output();
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().string());
  ASSERT_EQ(left.size(), 1u);
  EXPECT_NE(left[0].find(".a.wav."), std::string::npos) << left[0];
  EXPECT_NE(run.output().find(left[0] + " could not be removed"), std::string::npos) << run.output();
}

}  // namespace
}  // namespace amber
