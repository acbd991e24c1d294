// What the real program does with the files and the environment a user's
// machine gives it: the instrument file in every bad shape, the interpreter
// variable naming anything at all, the viewer missing or under its other
// name, outputs on a full disk. Each case is one row: how the run directory
// is spoiled, and what the demo must do about it. The program runs headless
// from a private copy of its run directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/file_bytes.h"
#include "support/dir_snapshot.h"
#include "support/run_dir_copy.h"
#include "support/unprivileged.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;
using testing::TraceLine;

void WriteBytes(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms::owner_read |
                                                                                 fs::perms::owner_write |
                                                                                 fs::perms::group_read |
                                                                                 fs::perms::others_read) {
  fs::remove(path);
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, mode);
}

std::size_t CountEvents(const std::vector<TraceLine>& trace, const std::string& ev) {
  std::size_t n = 0;
  for (const TraceLine& l : trace)
    if (l["ev"] == ev) ++n;
  return n;
}

// --- The instrument file ------------------------------------------------------

constexpr const char* kInstrument = "DOCGUTFZ.SBI";
constexpr int kNotes = 60;
// The registers an instrument is written to, in the order of its 11 bytes.
constexpr std::array<int, 11> kInstrumentRegisters = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63,
                                                      0x80, 0x83, 0xE0, 0xE3, 0xC0};

// An SBI-shaped file of `size` bytes: signature, a name, the 11 instrument
// bytes 0x21..0x2B at offset 36, then filler.
std::string SbiBytes(std::size_t size, bool signature = true) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    if (i < 4)
      bytes[i] = signature ? "SBI\x1A"[i] : 'x';
    else if (i < 36)
      bytes[i] = static_cast<char>('a' + i % 26);
    else if (i < 47)
      bytes[i] = static_cast<char>(0x21 + (i - 36));
    else
      bytes[i] = static_cast<char>(0xEE);
  }
  return bytes;
}

// The instrument each note set on the chip: the 11 data writes to channel 0's
// registers that follow each open of the file (-1 where the trace holds
// something else).
std::vector<std::array<int, 11>> InstrumentsSet(const std::vector<TraceLine>& trace) {
  std::vector<std::array<int, 11>> set;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i]["ev"] != "file") continue;
    std::size_t j = i + 1;
    while (j < trace.size() && !(trace[j]["ev"] == "opl" && trace[j]["reg"] == "32")) ++j;
    std::array<int, 11> bytes;
    bytes.fill(-1);
    for (std::size_t k = 0; k < 11 && j + k < trace.size(); ++k) {
      const TraceLine& w = trace[j + k];
      if (w["ev"] == "opl" && w["reg"] == std::to_string(kInstrumentRegisters[k])) bytes[k] = std::stoi(w["val"]);
    }
    set.push_back(bytes);
  }
  return set;
}

struct InstrumentCase {
  const char* name;
  void (*arrange)(const fs::path& file);
  int openResult;          // the DOS code of every open: 0, 2 not found, 5 access denied
  std::size_t bytesTaken;  // how many of the 11 instrument bytes the file gives (the rest stay 0)
  // Run by an unprivileged user (the superuser may write any file); the file
  // stays the test's, so it is another user's file to the demo when the
  // test runs as the superuser.
  bool unprivileged = false;
  bool anotherOwner = false;  // the row needs the file to be another user's
};

const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

const InstrumentCase kInstrumentCases[] = {
    {"Missing", [](const fs::path& f) { fs::remove(f); }, 2, 0},
    {"Empty", [](const fs::path& f) { WriteBytes(f, ""); }, 0, 0},
    {"OnlyTheHeader36Bytes", [](const fs::path& f) { WriteBytes(f, SbiBytes(36)); }, 0, 0},
    {"Short40Bytes", [](const fs::path& f) { WriteBytes(f, SbiBytes(40)); }, 0, 4},
    {"Exactly47Bytes", [](const fs::path& f) { WriteBytes(f, SbiBytes(47)); }, 0, 11},
    {"Whole52Bytes", [](const fs::path& f) { WriteBytes(f, SbiBytes(52)); }, 0, 11},
    {"WithoutTheSignature", [](const fs::path& f) { WriteBytes(f, SbiBytes(52, false)); }, 0, 11},
    {"Huge10MB", [](const fs::path& f) { WriteBytes(f, SbiBytes(10u << 20)); }, 0, 11},
    {"ADirectory",
     [](const fs::path& f) {
       fs::remove(f);
       fs::create_directory(f);
     },
     5, 0},
    // Writing refused: the file is opened for reading, all the loader does.
    {"ReadOnly", [](const fs::path& f) { WriteBytes(f, SbiBytes(52), kReadOnly); }, 0, 11, true},
    {"AnotherUsersFile", [](const fs::path& f) { WriteBytes(f, SbiBytes(52)); }, 0, 11, true, true},
    // Not even reading allowed: access denied, the notes keep what they had.
    {"NoPermissionsAtAll", [](const fs::path& f) { WriteBytes(f, SbiBytes(52), fs::perms::none); }, 5, 0, true},
    // DOS found a name whatever its case.
    {"LowerCaseName",
     [](const fs::path& f) {
       fs::remove(f);
       WriteBytes(f.parent_path() / "docgutfz.sbi", SbiBytes(52));
     },
     0, 11},
    {"MixedCaseName",
     [](const fs::path& f) {
       fs::remove(f);
       WriteBytes(f.parent_path() / "DocGutFz.Sbi", SbiBytes(52), kReadOnly);
     },
     0, 11, true},
    // A pipe could be read for ever: only plain files are opened.
    {"ANamedPipe",
     [](const fs::path& f) {
       fs::remove(f);
       ASSERT_EQ(mkfifo(f.c_str(), 0644), 0);
     },
     5, 0},
    {"LinkToADevice",
     [](const fs::path& f) {
       fs::remove(f);
       fs::create_symlink("/dev/zero", f);
     },
     5, 0},
    {"LinkToAnInstrumentElsewhere",
     [](const fs::path& f) {
       const fs::path elsewhere = f.parent_path() / "elsewhere" / "instrument.sbi";
       fs::create_directory(elsewhere.parent_path());
       WriteBytes(elsewhere, SbiBytes(52));
       fs::remove(f);
       fs::create_symlink(elsewhere, f);
     },
     0, 11},
    {"LinkToNothing",
     [](const fs::path& f) {
       fs::remove(f);
       fs::create_symlink(f.parent_path() / "nowhere.sbi", f);
     },
     2, 0},
};

void PrintTo(const InstrumentCase& c, std::ostream* os) { *os << c.name; }

class InstrumentFileFault : public ::testing::TestWithParam<InstrumentCase> {};

TEST_P(InstrumentFileFault, EveryNoteTakesWhatTheFileGivesAndTheRunGoesOn) {
  const InstrumentCase& c = GetParam();
  std::vector<std::string> prefix;
  if (c.unprivileged) {
    const auto unprivileged = testing::UnprivilegedPrefix();
    if (!unprivileged) GTEST_SKIP() << "setpriv is not installed";
    if (c.anotherOwner && unprivileged->empty()) GTEST_SKIP() << "only the superuser can give the demo another's file";
    prefix = *unprivileged;
  }
  RunDirCopy run("sbi");
  const fs::path file = run.path() / kInstrument;
  c.arrange(file);
  if (HasFatalFailure()) return;
  if (c.unprivileged) testing::OpenToEveryone(run.path());
  const testing::DirSnapshot before = testing::SnapshotDir(run.path());

  const auto result = run.runThrough(prefix, {"--headless", "--seed", "1", "--from", "SpectrumScene", "--to",
                                              "SpectrumScene", "--trace", run.file("trace.jsonl")},
                                     std::chrono::seconds(120));
  ASSERT_TRUE(result.ended) << "the run hung";
  EXPECT_EQ(result.exitStatus, 0) << run.output();
  EXPECT_EQ(run.output().find("error"), std::string::npos) << "nothing is said about the file: " << run.output();

  const auto trace = run.trace("trace.jsonl");
  std::vector<int> opens;
  for (const TraceLine& l : trace)
    if (l["ev"] == "file") {
      EXPECT_EQ(l["name"], kInstrument);
      opens.push_back(std::stoi(l["result"]));
    }
  EXPECT_EQ(opens, std::vector<int>(kNotes, c.openResult)) << "each note opens the file afresh";

  std::array<int, 11> expected{};
  for (std::size_t i = 0; i < c.bytesTaken; ++i) expected[i] = 0x21 + static_cast<int>(i);
  const auto set = InstrumentsSet(trace);
  ASSERT_EQ(set.size(), static_cast<std::size_t>(kNotes));
  for (std::size_t n = 0; n < set.size(); ++n) EXPECT_EQ(set[n], expected) << "note " << n + 1;
  EXPECT_EQ(trace.back()["ev"], "exit");

  // The loader opens for writing but never writes.
  EXPECT_EQ(testing::SnapshotDir(run.path(), {"trace.jsonl"}), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstrumentFileFault, ::testing::ValuesIn(kInstrumentCases), testing::ByName());

// --- The interpreter that COMSPEC names ---------------------------------------

constexpr const char* kHide = "/C ren orbix.dat gifs.exe";
constexpr const char* kView = "/C gifs.exe";
constexpr const char* kRestore = "/C ren gifs.exe orbix.dat";
constexpr int kInterludeLines = 10;
constexpr int kInterludeWaitMs = 22000;

// A viewer that notes under which name it ran, then ends.
constexpr const char* kLoggingViewer = "#!/bin/sh\nprintf '%s\\n' \"$0\" >> viewer.log\n";

const fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;

std::string LongPath(std::size_t length) {
  std::string path;
  while (path.size() < length) path += "/" + std::string(99, 'd');
  return path.substr(0, length);
}

struct ComspecCase {
  const char* name;
  // The value for COMSPEC (nullopt: unset), given the run directory.
  std::optional<std::string> (*value)(RunDirCopy& run);
};

const ComspecCase kComspecCases[] = {
    {"Unset", [](RunDirCopy&) -> std::optional<std::string> { return std::nullopt; }},
    {"Empty", [](RunDirCopy&) -> std::optional<std::string> { return ""; }},
    {"TenThousandCharacters", [](RunDirCopy&) -> std::optional<std::string> { return std::string(10000, 'C'); }},
    {"APathOfTenThousandCharacters", [](RunDirCopy&) -> std::optional<std::string> { return LongPath(10000); }},
    {"NamesNothing", [](RunDirCopy& r) -> std::optional<std::string> { return r.file("DOS/COMMAND.COM"); }},
    {"ADirectory", [](RunDirCopy& r) -> std::optional<std::string> { return r.path().string(); }},
    {"NotExecutable",
     [](RunDirCopy& r) -> std::optional<std::string> {
       WriteBytes(r.path() / "COMMAND.TXT", testing::FileBytes(r.path() / "COMMAND"));
       return r.file("COMMAND.TXT");
     }},
    {"NotAProgramOfThisMachine",
     [](RunDirCopy& r) -> std::optional<std::string> {
       WriteBytes(r.path() / "COMMAND.COM", std::string("MZ\x90\x00\x03\x00\x00\x00", 8) + "old DOS code",
                  kExecutable);
       return r.file("COMMAND.COM");
     }},
    {"Crashes",
     [](RunDirCopy& r) -> std::optional<std::string> {
       WriteBytes(r.path() / "CRASH", "#!/bin/sh\nkill -SEGV $$\n", kExecutable);
       return r.file("CRASH");
     }},
    {"EndsWithAnError",
     [](RunDirCopy& r) -> std::optional<std::string> {
       WriteBytes(r.path() / "FAIL", "#!/bin/sh\nexit 7\n", kExecutable);
       return r.file("FAIL");
     }},
};

void PrintTo(const ComspecCase& c, std::ostream* os) { *os << c.name; }

class ComspecFault : public ::testing::TestWithParam<ComspecCase> {};

TEST_P(ComspecFault, TheInterludeRunsToItsEndAndNoFileChanges) {
  const ComspecCase& c = GetParam();
  RunDirCopy run("comspec");
  WriteBytes(run.path() / "orbix.dat", kLoggingViewer, kExecutable);
  const std::optional<std::string> value = c.value(run);
  run.comspec().set(value);
  const testing::DirSnapshot before = testing::SnapshotDir(run.path());

  const auto result = run.run({"--headless", "--seed", "1", "--from", "PictureShow", "--to", "PictureShow", "--trace",
                               run.file("trace.jsonl")});
  ASSERT_TRUE(result.ended) << "the run hung";
  EXPECT_EQ(result.exitStatus, 0) << run.output();

  const auto trace = run.trace("trace.jsonl");
  std::vector<std::pair<std::string, std::string>> runs;
  std::int64_t waited = 0;
  for (const TraceLine& l : trace) {
    if (l["ev"] == "exec") runs.emplace_back(l["program"], l["tail"]);
    if (l["ev"] == "delay") waited += std::stoll(l["ms"]);
  }
  const std::string program = value.value_or("");
  EXPECT_EQ(runs, (std::vector<std::pair<std::string, std::string>>{
                      {program, kHide}, {program, kView}, {program, kRestore}}));
  EXPECT_EQ(CountEvents(trace, "console"), static_cast<std::size_t>(kInterludeLines));
  EXPECT_EQ(waited, kInterludeWaitMs);
  EXPECT_EQ(trace.back()["code"], "0");
  EXPECT_EQ(testing::SnapshotDir(run.path(), {"trace.jsonl"}), before)
      << testing::SnapshotDifferences(before, testing::SnapshotDir(run.path(), {"trace.jsonl"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ComspecFault, ::testing::ValuesIn(kComspecCases), testing::ByName());

// --- The viewer's file ----------------------------------------------------------

struct ViewerFileCase {
  const char* name;
  void (*arrange)(const fs::path& dir);
  const char* viewerLog;  // the names the viewer ran under
  const char* orbixDat;   // what orbix.dat holds at the end (null: absent; "/": a directory)
  const char* gifsExe;    // what gifs.exe holds at the end (null: absent)
};

constexpr const char* kOtherProgram = "#!/bin/sh\nprintf 'other %s\\n' \"$0\" >> viewer.log\n";

const ViewerFileCase kViewerFileCases[] = {
    {"InPlace", [](const fs::path& d) { WriteBytes(d / "orbix.dat", kLoggingViewer, kExecutable); },
     "./gifs.exe\n", kLoggingViewer, nullptr},
    {"Missing", [](const fs::path& d) { fs::remove(d / "orbix.dat"); }, "", nullptr, nullptr},
    // A run ended during the interlude left the viewer renamed: this run's
    // first rename finds nothing to rename, the viewer still runs under the
    // name it has, and the last rename gives it its own name back.
    {"LeftRenamedByAnEarlierRun",
     [](const fs::path& d) {
       fs::remove(d / "orbix.dat");
       WriteBytes(d / "gifs.exe", kLoggingViewer, kExecutable);
     },
     "./gifs.exe\n", kLoggingViewer, nullptr},
    // Another program already called gifs.exe: neither file is lost.
    {"AnotherProgramHasTheName",
     [](const fs::path& d) {
       WriteBytes(d / "orbix.dat", kLoggingViewer, kExecutable);
       WriteBytes(d / "gifs.exe", kOtherProgram, kExecutable);
     },
     "other ./gifs.exe\n", kLoggingViewer, kOtherProgram},
    {"ADirectory",
     [](const fs::path& d) {
       fs::remove(d / "orbix.dat");
       fs::create_directory(d / "orbix.dat");
     },
     "", "/", nullptr},
};

void PrintTo(const ViewerFileCase& c, std::ostream* os) { *os << c.name; }

class ViewerFile : public ::testing::TestWithParam<ViewerFileCase> {};

TEST_P(ViewerFile, NothingIsLostAndOnlyTheRenamesHappen) {
  const ViewerFileCase& c = GetParam();
  RunDirCopy run("viewer");
  c.arrange(run.path());
  const std::set<std::string> renamed = {"orbix.dat", "gifs.exe"};
  const std::set<std::string> outputs = {"orbix.dat", "gifs.exe", "trace.jsonl", "viewer.log"};
  const testing::DirSnapshot before = testing::SnapshotDir(run.path(), renamed);

  const auto result = run.run({"--headless", "--seed", "1", "--from", "PictureShow", "--to", "PictureShow", "--trace",
                               run.file("trace.jsonl")});
  ASSERT_TRUE(result.ended) << "the run hung";
  EXPECT_EQ(result.exitStatus, 0) << run.output();
  EXPECT_EQ(CountEvents(run.trace("trace.jsonl"), "exec"), 3u);

  std::ifstream log(run.path() / "viewer.log");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), c.viewerLog);
  const fs::path orbix = run.path() / "orbix.dat";
  if (c.orbixDat == nullptr)
    EXPECT_FALSE(fs::exists(fs::symlink_status(orbix)));
  else if (std::string(c.orbixDat) == "/")
    EXPECT_TRUE(fs::is_directory(orbix));
  else
    EXPECT_EQ(testing::FileBytes(orbix), c.orbixDat);
  const fs::path gifs = run.path() / "gifs.exe";
  if (c.gifsExe == nullptr)
    EXPECT_FALSE(fs::exists(fs::symlink_status(gifs)));
  else
    EXPECT_EQ(testing::FileBytes(gifs), c.gifsExe);
  const testing::DirSnapshot after = testing::SnapshotDir(run.path(), outputs);
  EXPECT_EQ(after, before) << testing::SnapshotDifferences(before, after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerFile, ::testing::ValuesIn(kViewerFileCases), testing::ByName());

// --- Outputs on a full disk -------------------------------------------------------

struct FullDiskCase {
  const char* name;
  std::vector<std::string> options;  // "FULL" stands for a file name on the full disk
  const char* extension;             // of that name (outputs are told apart by it)
  const char* pending;               // why the row cannot run yet, or null
};

const FullDiskCase kFullDiskCases[] = {
    {"Trace", {"--trace", "FULL"}, ".jsonl", nullptr},
    {"Wav", {"--wav", "FULL"}, ".wav", nullptr},
    {"DroCapture", {"--opl-capture", "FULL"}, ".dro", nullptr},
    {"VgmCapture", {"--opl-capture", "FULL"}, ".vgm", nullptr},
    {"Screenshot", {"--screenshot-at", "1000:FULL"}, ".png", nullptr},
    {"Recording", {"--record", "FULL"}, ".mkv", nullptr},
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, TheRunSaysWhichFileItCouldNotWriteAndFails) {
  const FullDiskCase& c = GetParam();
  if (c.pending) GTEST_SKIP() << c.pending;
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this machine has no /dev/full";
  RunDirCopy run("full");
  const std::string full = run.file(std::string("full") + c.extension);
  fs::create_symlink("/dev/full", full);
  std::vector<std::string> args = {"--headless", "--seed", "1", "--to", "SpectrumScene"};
  for (std::string option : c.options) {
    if (const auto at = option.find("FULL"); at != std::string::npos) option.replace(at, 4, full);
    args.push_back(option);
  }
  const auto result = run.run(args);
  ASSERT_TRUE(result.ended);
  EXPECT_NE(result.exitStatus, 0) << "nothing may be lost without a word";
  EXPECT_NE(run.output().find(full), std::string::npos) << "names the file: " << run.output();
}

INSTANTIATE_TEST_SUITE_P(Cases, FullDisk, ::testing::ValuesIn(kFullDiskCases), testing::ByName());

}  // namespace
}  // namespace amber
