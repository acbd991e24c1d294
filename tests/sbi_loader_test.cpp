// The SBI loader against real files: what it takes from them, what it leaves
// alone, and the run-time error of a failed read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/runtime/program.h"
#include "sound/sbi_loader.h"
#include "support/case_names.h"
#include "support/fm_support.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

constexpr FmInstrument kBefore = {{0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA}};

// A file of `size` bytes: an SBI header (or not), then bytes 36.. counting 01, 02, ...
std::vector<char> FileBytes(std::size_t size, bool signature) {
  std::vector<char> b(size, 0);
  const char head[] = {'S', 'B', 'I', 0x1A, 'T', 'e', 's', 't'};
  for (std::size_t i = 0; i < size && i < sizeof head; ++i) b[i] = signature ? head[i] : static_cast<char>(0x55);
  for (std::size_t i = 36; i < size; ++i) b[i] = static_cast<char>(i - 35);
  return b;
}

enum class Kind { File, ReadOnlyFile, LowerCaseName, Directory, Missing };

struct FileCase {
  const char* name;
  Kind kind;
  std::size_t size;
  bool signature;
  FmInstrument expected;
};

class SbiFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(SbiFiles, FillOnlyWhatTheFileHolds) {
  const FileCase& c = GetParam();
  testing::ScratchDir dir;
  testing::TestPc t;
  const fs::path path = dir.path() / (c.kind == Kind::LowerCaseName ? "docgutfz.sbi" : "DOCGUTFZ.SBI");
  const bool opens = c.kind == Kind::File || c.kind == Kind::ReadOnlyFile || c.kind == Kind::LowerCaseName;
  if (opens) {
    const auto bytes = FileBytes(c.size, c.signature);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  if (c.kind == Kind::ReadOnlyFile) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (c.kind == Kind::Directory) fs::create_directory(path);

  FmInstrument instrument = kBefore;
  LoadSbiInstrument("DOCGUTFZ.SBI", instrument);  // found in the working directory
  EXPECT_EQ(std::vector<std::uint8_t>(instrument.bytes, instrument.bytes + 11),
            std::vector<std::uint8_t>(c.expected.bytes, c.expected.bytes + 11));

  // One open attempt per call, and never a word on the console.
  const auto files = t.trace().eventsOf("file");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].text("name"), "DOCGUTFZ.SBI");
  EXPECT_EQ(files[0].integer("result") == 0, opens);
  EXPECT_TRUE(t.consoleLines().empty());
}

constexpr FmInstrument kCounted = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};

INSTANTIATE_TEST_SUITE_P(
    Cases, SbiFiles,
    ::testing::Values(FileCase{"FullSbi", Kind::File, 52, true, kCounted},
                      FileCase{"NoSignature", Kind::File, 47, false, kCounted},
                      FileCase{"LongerThanSbi", Kind::File, 300, true, kCounted},
                      FileCase{"Forty", Kind::File, 40, true, {{1, 2, 3, 4, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA}}},
                      FileCase{"HeaderOnly", Kind::File, 36, true, kBefore},
                      FileCase{"Empty", Kind::File, 0, true, kBefore},
                      FileCase{"Missing", Kind::Missing, 0, true, kBefore},
                      // Opened for reading where writing is refused.
                      FileCase{"ReadOnly", Kind::ReadOnlyFile, 52, true, kCounted},
                      // Found whatever the case of its name, as DOS found it.
                      FileCase{"LowerCaseName", Kind::LowerCaseName, 52, true, kCounted},
                      FileCase{"Directory", Kind::Directory, 0, true, kBefore}), testing::ByName());

TEST(SbiLoader, EveryCallReadsTheFileAfresh) {
  testing::ScratchDir dir;
  testing::TestPc t;
  FmInstrument instrument{};
  auto bytes = FileBytes(52, true);
  std::ofstream("A.SBI", std::ios::binary).write(bytes.data(), 52);
  LoadSbiInstrument("A.SBI", instrument);
  EXPECT_EQ(instrument.bytes[10], 11);
  bytes[46] = 0x42;
  std::ofstream("A.SBI", std::ios::binary | std::ios::trunc).write(bytes.data(), 52);
  LoadSbiInstrument("A.SBI", instrument);
  EXPECT_EQ(instrument.bytes[10], 0x42);
  fs::remove("A.SBI");
  LoadSbiInstrument("A.SBI", instrument);
  EXPECT_EQ(instrument.bytes[10], 0x42);
  // An open, two reads and a close each time a file is there.
  EXPECT_EQ(t.trace().eventsOf("file").size(), 3u);
}

TEST(SbiLoader, AFailedReadEndsTheProgramWithARunTimeError) {
  // The process's own memory file opens for reading and writing, but reading
  // its first bytes fails: the loader's read is not guarded.
  testing::ScratchDir dir;
  fs::create_symlink("/proc/self/mem", "DOCGUTFZ.SBI");
  testing::TestPc t;
  static bool returned;
  returned = false;
  const int code = runtime::RunProgram([] {
    FmInstrument instrument{};
    LoadSbiInstrument("DOCGUTFZ.SBI", instrument);
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_NE(code, 0);
  const auto lines = t.consoleLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("DOCGUTFZ.SBI"), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace amber
