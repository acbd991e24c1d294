// The real program given option values that cannot be carried out: every one
// is refused with exit code 2 and its reason before anything is opened, so a
// file already there under an output's name is left exactly as it was, and
// nothing else appears.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/child_process.h"
#include "support/dir_snapshot.h"
#include "support/scratch_dir.h"

namespace amber {
namespace {

namespace fs = std::filesystem;

struct BadOptionCase {
  // Also what PrintTo shows for the case in a failure report.
  const char* name;
  // KEEP stands for a file that is there before the run, LINK for a link to it.
  std::vector<std::string> args;
  // Matched as a substring of the program's captured output, so the rest of the wording may change
  // freely.
  const char* said;  // part of the reason given
};

// Each row names KEEP as an output next to the fault, so a program that opened its outputs before
// checking every option would alter that file and show up in the snapshot. Some values sit just
// past a limit: 9.3e12 ms is 9.3e18 ns, more than the 9.22e18 or so a signed 64-bit count holds,
// and a start of 1:10 is 70 s, later than the end at 61.5 s. The rows expecting "both" reach one
// file by the same name, through a link, or by two spellings of a file that does not exist yet.
const BadOptionCase kBadOptionCases[] = {
    {"ScreenshotAtAHugeTime", {"--screenshot-at", "1e308:a.png", "--trace", "KEEP"}, "milliseconds"},
    {"ScreenshotAtInfinity", {"--screenshot-at", "inf:a.png", "--trace", "KEEP"}, "milliseconds"},
    {"ScreenshotAtNotANumber", {"--screenshot-at", "nan:a.png", "--trace", "KEEP"}, "milliseconds"},
    {"ScreenshotPastTheClocksReach", {"--screenshot-at", "9.3e12:a.png", "--trace", "KEEP"}, "milliseconds"},
    {"ScreenshotAtANegativeTime", {"--screenshot-at", "-5:a.png", "--trace", "KEEP"}, "milliseconds"},
    {"ScreenshotBeforeTheFirstRefresh", {"--screenshot-at", "14:a.png", "--trace", "KEEP"}, "first refresh"},
    {"ScreenshotWithoutAFileName", {"--screenshot-at", "1000:", "--trace", "KEEP"}, "MS:FILE.png"},
    {"SpeedNotANumber", {"--speed", "nan", "--trace", "KEEP"}, "--speed"},
    {"SpeedInfinite", {"--speed", "inf", "--trace", "KEEP"}, "--speed"},
    {"SpeedZero", {"--speed", "0", "--trace", "KEEP"}, "--speed"},
    {"SeedEmpty", {"--seed", "", "--trace", "KEEP"}, "--seed"},
    {"SeedBeyondAnyNumber", {"--seed", "99999999999999999999", "--trace", "KEEP"}, "--seed"},
    {"SeedNotWhole", {"--seed", "1.5", "--trace", "KEEP"}, "--seed"},
    {"TraceWithoutAFileName", {"--trace", "", "--wav", "KEEP"}, "--trace"},
    {"WavWithoutAFileName", {"--wav", "", "--trace", "KEEP"}, "--wav"},
    {"CaptureWithoutAFileName", {"--opl-capture", "", "--trace", "KEEP"}, "--opl-capture"},
    {"RecordingWithoutAFileName", {"--record", "", "--trace", "KEEP"}, "--record"},
    {"EndBeforeTheStart", {"--from", "NoiseScene", "--to", "ZoomTitle", "--trace", "KEEP"}, "before it starts"},
    {"EndBeforeTheStartInTime", {"--from", "1:10", "--to", "61.5s", "--trace", "KEEP"}, "before it starts"},
    {"ATimeWithoutItsUnit", {"--from", "61.5", "--trace", "KEEP"}, "needs its unit"},
    {"AThirdStepOfAName", {"--from", "SetGraphMode:3", "--trace", "KEEP"}, "there are 2 steps called SetGraphMode"},
    {"AnOptionOfNoName", {"--bogus", "--trace", "KEEP"}, "amber-horizon: The following argument was not expected"},
    {"AnOptionWithoutItsValue", {"--trace", "KEEP", "--seed"}, "amber-horizon: --seed: 1 required N missing"},
    {"CaptureInAFormatOfNoName", {"--trace", "KEEP", "--opl-capture", "x.txt"}, ".dro or .vgm"},
    {"RecordingInAFormatOfNoName", {"--trace", "KEEP", "--record", "x.avi"}, ".mp4 or .mkv"},
    {"OneFileForTwoOutputs", {"--trace", "KEEP", "--wav", "KEEP"}, "both"},
    {"OneFileThroughALink", {"--trace", "KEEP", "--wav", "LINK"}, "both"},
    {"OneNewFileSpeltTwoWays", {"--trace", "KEEP", "--wav", "new.out", "--opl-capture", "./new.out"}, "both"},
    {"TwoScreenshotsInOneFile",
     {"--trace", "KEEP", "--screenshot-at", "1000:s.png", "--screenshot-at", "2000:s.png"}, "both"},
    {"AScreenshotOverTheTrace", {"--trace", "KEEP", "--screenshot-at", "1000:KEEP"}, "both"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadOptionCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const BadOptionCase& c, std::ostream* os) { *os << c.name; }

class BadOption : public ::testing::TestWithParam<BadOptionCase> {};

// Builds a directory with known contents, runs the program once with the row's arguments, then
// compares the exit code, the output and the directory with what a refusal should leave.
TEST_P(BadOption, IsRefusedWithCodeTwoBeforeAnyFileIsTouched) {
  const BadOptionCase& c = GetParam();
  testing::ScratchDir dir("bad-option");
  const fs::path keep = dir.path() / "keep.jsonl";
  { std::ofstream(keep) << "{\"earlier\":true}\n"; }
  // The link must exist before the snapshot is taken, or it would count as a change made by the
  // program.
  fs::create_symlink(keep, dir.path() / "link.jsonl");
  const testing::DirSnapshot before = testing::SnapshotDir(dir.path());

  std::vector<std::string> args = {AMBER_PROGRAM, "--headless", "--quiet"};
  // Taken by value, since the placeholders are replaced in place and the table is const.
  for (std::string a : c.args) {
    // The placeholder may be only part of an argument: "1000:KEEP" becomes "1000:" followed by the
    // full path of keep.jsonl.
    if (const auto at = a.find("KEEP"); at != std::string::npos) a.replace(at, 4, keep.string());
    if (const auto at = a.find("LINK"); at != std::string::npos) a.replace(at, 4, (dir.path() / "link.jsonl").string());
    args.push_back(a);
  }
  // Appending to the directory's path puts this file beside the directory, not in it; inside, it
  // would appear in the second snapshot as a new file.
  const std::string outputFile = dir.path().string() + ".output.txt";
  const testing::ChildResult result = testing::RunChild(args, outputFile, std::chrono::seconds(60));
  std::ifstream in(outputFile);
  const std::string said(std::istreambuf_iterator<char>(in), {});
  // Removed before the first assertion, because a failing ASSERT_TRUE leaves the test at once and
  // would leave the file behind.
  fs::remove(outputFile);

  // The checks below mean something only for a program that ended by itself within the 60 seconds,
  // so this one stops the test while the others let it go on.
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 2) << said;
  EXPECT_NE(said.find(c.said), std::string::npos) << said;
  EXPECT_EQ(said.find("Pretty good"), std::string::npos) << "the demo did not start";
  const testing::DirSnapshot after = testing::SnapshotDir(dir.path());
  // Compares the whole directory, so a changed keep.jsonl, a replaced link and an added file all
  // count, and the message lists the differences.
  EXPECT_EQ(after, before) << testing::SnapshotDifferences(before, after);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOption, ::testing::ValuesIn(kBadOptionCases), testing::ByName());

}  // namespace
}  // namespace amber
