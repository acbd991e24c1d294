// The file every output writes through: under a scratch name beside its
// target until committed, renamed over the target in one step; thrown away
// otherwise, with whatever had the name before left as it was. Targets that
// cannot be replaced that way (devices, pipes, the process's descriptors) are
// written straight.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/host/common/output_file.h"
#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/scratch_dir.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using host::OutputFile;

// Takes one OutputFile at a time through open, write and an ending (commit, discard or plain
// destruction), then judges it by what the directory holds. Relative names such as out.bin land in
// the ScratchDir, so each test makes that first. Put lays down files that are there before or come
// in between, Write sends bytes through the stdio stream, and Names lists the directory so that a
// left-over scratch file shows up as an extra name. Checks made while the OutputFile still lives
// test the call itself; those after its scope also cover the destructor.
void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Lists entries of every kind, without going into subdirectories. A set makes the comparison
// independent of the order in which the directory is read.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// True means only that the stream took the bytes. They may still sit in its buffer, so a failure
// to store them can come to light as late as complete or commit.
bool Write(OutputFile& f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f.stream()) == text.size();
}

// Drop makes neither call: the destructor alone has to end the file.
enum class End { Commit, Discard, Drop };

struct EndCase {
  const char* name;
  End end;
  bool earlierFile;  // a file has the name already
  const char* after;  // what the name holds at the end (null: nothing)
};

const EndCase kEndCases[] = {
    {"CommitMakesTheFile", End::Commit, false, "new"},
    {"CommitReplacesTheEarlierFile", End::Commit, true, "new"},
    {"DiscardLeavesNothing", End::Discard, false, nullptr},
    {"DiscardLeavesTheEarlierFile", End::Discard, true, "earlier"},
    {"DroppedLeavesTheEarlierFile", End::Drop, true, "earlier"},
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class OutputFileEnd : public ::testing::TestWithParam<EndCase> {};

// The inner block ends the OutputFile's life before the last checks, so the Drop case has been
// cleaned up by then.
TEST_P(OutputFileEnd, TheNameHoldsTheWholeFileOrWhatItHeldBefore) {
  const EndCase& c = GetParam();
  testing::ScratchDir dir("output-file");
  if (c.earlierFile) Put("out.bin", "earlier");
  {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.open("out.bin", &error)) << error;
    EXPECT_FALSE(f.straight());
    EXPECT_NE(f.writtenPath(), "out.bin");
    // "out.bin" has no directory part, yet the scratch path is expected to start with "./": its
    // parent is "." and not empty.
    EXPECT_EQ(fs::path(f.writtenPath()).parent_path(), fs::path(".")) << "the scratch file lies beside its target";
    ASSERT_TRUE(Write(f, "new"));
    ASSERT_TRUE(f.complete(&error)) << error;
    // Two names when an earlier file is there (out.bin and the scratch file), otherwise the
    // scratch file alone.
    EXPECT_EQ(Names(dir.path()).size(), c.earlierFile ? 2u : 1u) << "the bytes wait under the scratch name";
    if (c.earlierFile) {
      EXPECT_EQ(testing::FileBytes("out.bin"), "earlier") << "complete is not yet commit";
    }
    if (c.end == End::Commit) {
      ASSERT_TRUE(f.commit(&error)) << error;
    }
    if (c.end == End::Discard) f.discard();
  }
  if (c.after) {
    EXPECT_EQ(testing::FileBytes("out.bin"), c.after);
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.bin"}) << "no scratch file is left";
  } else {
    EXPECT_TRUE(Names(dir.path()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputFileEnd, ::testing::ValuesIn(kEndCases), testing::ByName());

TEST(OutputFile, ReplacesTheFileALinkLeadsToKeepingTheLinkAndTheFilesPermissions) {
  testing::ScratchDir dir("output-file");
  fs::create_directory("real");
  Put("real/out.txt", "earlier");
  // Mode 0640, which differs from the 0644 a new file usually gets under umask 022, so permissions
  // that were not carried over would show.
  fs::permissions("real/out.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real/out.txt", "link.txt");
  OutputFile f;
  std::string error;
  ASSERT_TRUE(f.open("link.txt", &error)) << error;
  // Both sides are made canonical because the scratch path may be spelled relative or absolute.
  EXPECT_EQ(fs::canonical(fs::path(f.writtenPath()).parent_path()), fs::canonical("real"))
      << "beside the file itself, so that the rename stays on its file system";
  ASSERT_TRUE(Write(f, "new"));
  ASSERT_TRUE(f.commit(&error)) << error;
  EXPECT_TRUE(fs::is_symlink("link.txt"));
  EXPECT_EQ(testing::FileBytes("real/out.txt"), "new");
  EXPECT_EQ(fs::status("real/out.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Names("real"), std::set<std::string>{"out.txt"});
}

TEST(OutputFile, NeverReplaceRefusesATakenNameAndLeavesItAlone) {
  testing::ScratchDir dir("output-file");
  Put("taken.png", "earlier");
  OutputFile f;
  std::string error;
  // The same object is opened again below, so a refused open has to leave it fit for another.
  EXPECT_FALSE(f.open("taken.png", &error, OutputFile::Replace::Never));
  EXPECT_NE(error.find("taken.png"), std::string::npos) << error;
  EXPECT_NE(error.find("File exists"), std::string::npos) << error;

  // Taken between the open and the commit: the commit refuses too.
  ASSERT_TRUE(f.open("late.png", &error, OutputFile::Replace::Never)) << error;
  ASSERT_TRUE(Write(f, "new"));
  Put("late.png", "someone else's");
  EXPECT_FALSE(f.commit(&error));
  EXPECT_EQ(testing::FileBytes("late.png"), "someone else's");
  // The OutputFile is still alive here, so the refused commit itself must have removed the scratch
  // file; the destructor has not run yet.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"late.png", "taken.png"}));
}

TEST(OutputFile, WritesStraightToDevicesPipesAndDescriptors) {
  testing::ScratchDir dir("output-file");
  std::string error;
  {
    OutputFile f;
    ASSERT_TRUE(f.open("/dev/null", &error)) << error;
    EXPECT_TRUE(f.straight());
    ASSERT_TRUE(Write(f, "gone"));
    EXPECT_TRUE(f.commit(&error)) << error;
  }
  {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // The reader comes first: opening a FIFO for writing normally blocks until someone reads it,
    // while a non-blocking open for reading returns at once.
    const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile f;
    ASSERT_TRUE(f.open("pipe", &error)) << error;
    EXPECT_TRUE(f.straight());
    ASSERT_TRUE(Write(f, "through"));
    ASSERT_TRUE(f.commit(&error)) << error;
    char got[16] = {};
    // "through" is 7 bytes, and they must have left the stream's buffer by the end of commit. The
    // zeroed array of 16 supplies the terminator for the string comparison.
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_STREQ(got, "through");
    ::close(reader);
  }
  {
    // One of the process's own descriptors: what goes there stays even
    // when the file is thrown away.
    const int fd = ::open("held.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    OutputFile f;
    ASSERT_TRUE(f.open("/dev/fd/" + std::to_string(fd), &error)) << error;
    EXPECT_TRUE(f.straight());
    ASSERT_TRUE(Write(f, "kept"));
    // Discard must still flush: held.txt is read below while the OutputFile is alive, so the
    // destructor cannot be what delivers "kept".
    f.discard();
    ::close(fd);
    EXPECT_EQ(testing::FileBytes("held.txt"), "kept");
  }
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"held.txt", "pipe"}));
}

TEST(OutputFile, FailuresNameTheFileAndTheReasonAndLeaveNothing) {
  testing::ScratchDir dir("output-file");
  fs::create_directory("adir");
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"", "no file name"},
      {"adir", "is a directory"},
      {"missing/out.txt", "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OutputFile f;
    std::string error;
    EXPECT_FALSE(f.open(c.path, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Searching for an empty path would succeed in any message and prove nothing.
    if (!c.path.empty()) {
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
    EXPECT_FALSE(f.isOpen());
  }
  // Unless we may write whatever we like (root), a read-only file stays.
  Put("readonly.txt", "earlier");
  fs::permissions("readonly.txt", fs::perms::owner_read | fs::perms::group_read);
  // A rename needs write permission on the directory, not on the file it replaces, so the refusal
  // has to come from looking at the target's own permissions. Root passes this access check and
  // skips the block.
  if (::access("readonly.txt", W_OK) != 0) {
    OutputFile f;
    std::string error;
    EXPECT_FALSE(f.open("readonly.txt", &error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
  }
  EXPECT_EQ(testing::FileBytes("readonly.txt"), "earlier");
  // Removed so that the last check can expect adir alone.
  fs::remove("readonly.txt");
  if (::access("/dev/full", W_OK) == 0) {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.open("/dev/full", &error)) << error;
    // 131072 bytes are more than a usual stdio buffer holds, so the write may already fail here.
    // Its result is ignored on purpose: commit has to report the failure even if it happened
    // earlier.
    Write(f, std::string(1 << 17, 'x'));
    EXPECT_FALSE(f.commit(&error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  }
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"adir"});
}

TEST(OutputFile, AScratchNameFitsBesideTheLongestTargetName) {
  testing::ScratchDir dir("output-file");
  // 255 bytes is the longest name common Linux file systems allow. A scratch name made by adding
  // to the full target name would be too long to create.
  const std::string longest(255, 'n');
  OutputFile f;
  std::string error;
  ASSERT_TRUE(f.open(longest, &error)) << error;
  ASSERT_TRUE(Write(f, "new"));
  ASSERT_TRUE(f.commit(&error)) << error;
  EXPECT_EQ(testing::FileBytes(longest), "new");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{longest});
}

TEST(OutputFile, ItsDescriptorIsClosedOnExec) {
  testing::ScratchDir dir("output-file");
  // One target goes through a scratch file and the other is written straight, so both ways of
  // opening are checked. Without the flag a program started meanwhile would inherit the
  // descriptor.
  for (const char* target : {"file.txt", "/dev/null"}) {
    SCOPED_TRACE(target);
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.open(target, &error)) << error;
    EXPECT_NE(::fcntl(f.fd(), F_GETFD) & FD_CLOEXEC, 0);
  }
}

}  // namespace
}  // namespace amber
