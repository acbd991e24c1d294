// The real program, run headless from a copy of its run directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/child_process.h"
#include "support/inherited_file.h"
#include "support/scratch_dir.h"
#include "support/trace_file.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::ReadTraceFile;
using testing::TraceLine;

// A private copy of the run directory, so the interlude's renames and the
// outputs stay inside the test.
class ProgramRun : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so `scratch_` exists by the time COMSPEC is
  // built from its path. The directory is filled only in the body, once the environment is set.
  ProgramRun()
      : scratch_("program"),
        comspec_("COMSPEC", (scratch_.path() / "COMMAND").string()),
        display_("DISPLAY", std::nullopt),
        wayland_("WAYLAND_DISPLAY", std::nullopt) {
    // Subdirectories come along whole, and symbolic links are copied as links, so a relative one
    // resolves inside the copy.
    for (const auto& entry : fs::directory_iterator(AMBER_RUN_DIR))
      fs::copy(entry.path(), scratch_.path() / entry.path().filename(),
               fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  // `args` is taken by value because the program's own path goes in front of it as the first
  // argument. Every run in a test names the same output.txt, so look at `output()` before starting
  // the next one.
  testing::ChildResult run(std::vector<std::string> args) {
    args.insert(args.begin(), (scratch_.path() / "amber-horizon").string());
    return testing::RunChild(args, (scratch_.path() / "output.txt").string(), std::chrono::seconds(120));
  }
  // A missing file gives an empty string, not an error.
  std::string output() const {
    std::ifstream in(scratch_.path() / "output.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string file(const std::string& name) const { return (scratch_.path() / name).string(); }

  // Must stay the first member: the COMSPEC value is made from its path, and being destroyed last
  // it outlives the environment settings.
  testing::ScratchDir scratch_;
  testing::ScopedEnv comspec_;
  // The interlude's viewer must not open a window on the developer's desktop.
  testing::ScopedEnv display_;
  // A desktop can be reached through either variable, so dropping DISPLAY alone would not be
  // enough.
  testing::ScopedEnv wayland_;
};

// Keeps trace order and repeats, so comparing the result with a list also checks that no other
// step ran.
std::vector<std::string> StepNames(const std::vector<TraceLine>& trace) {
  std::vector<std::string> names;
  for (const TraceLine& l : trace)
    if (l["ev"] == "step") names.push_back(l["name"]);
  return names;
}

TEST_F(ProgramRun, TheWholeDemoRunsItsStepsWithTheirDisplayModesAndEndsWithTheCredits) {
  const auto result = run({"--headless", "--seed", "4321", "--trace", file("trace.jsonl")});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << output();
  const auto trace = ReadTraceFile(file("trace.jsonl"));

  // The display mode in force as each step begins, and at the end.
  std::vector<std::pair<std::string, int>> handOffs;
  // Text mode 3 is assumed until the trace reports a change, which is what the first two steps are
  // paired with.
  int mode = 3;
  std::vector<std::string> console;
  for (const TraceLine& l : trace) {
    // A mode event counts for the steps after it, not the one it happens in: StartGraphics is
    // paired with 3, and the change to 18 shows first at ZoomTitle.
    if (l["ev"] == "mode") mode = std::stoi(l["mode"]);
    if (l["ev"] == "step") handOffs.emplace_back(l["name"], mode);
    if (l["ev"] == "console") console.push_back(l["text"]);
  }
  // A list of pairs, not a map, since SetGraphMode occurs twice and the order matters.
  const std::vector<std::pair<std::string, int>> expected = {
      {"RequireCpu286", 3}, {"StartGraphics", 3},  {"ZoomTitle", 18},     {"BarsAndTitle", 18},
      {"StarsTitle", 18},   {"StarField", 18},     {"FirstTextScreen", 18}, {"SetGraphMode", 3},
      {"SpectrumScene", 18}, {"SpinningSign", 18}, {"ModemAdvert", 18},   {"PlasmaScene", 18},
      {"PictureShow", 19},  {"SetGraphMode", 3},   {"NoiseScene", 18},    {"CreditsScreen", 19},
      {"Halt", 3},
  };
  EXPECT_EQ(handOffs, expected);
  // After the loop `mode` holds the last change in the trace, including one made after Halt began.
  EXPECT_EQ(mode, 3) << "the exit handler put back the text mode of before";
  ASSERT_FALSE(console.empty());
  EXPECT_EQ(console.back(), "Bye-Bye!");
  EXPECT_EQ(trace.back()["ev"], "exit");
  EXPECT_EQ(trace.back()["code"], "0");
  // Every console line also reached standard output, the credits last.
  const std::string out = output();
  EXPECT_NE(out.find("Pretty good start huh?!\n"), std::string::npos);
  EXPECT_NE(out.rfind("Bye-Bye!\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(file("orbix.dat"))) << "the viewer is back under its own name";
  // Together with the check above this shows a rename back; a copy would leave both names.
  EXPECT_FALSE(fs::exists(file("gifs.exe")));
}

TEST_F(ProgramRun, ASeededRunRepeatsExactly) {
  // Only the trace name differs between the two runs, and both must succeed before their files are
  // compared.
  ASSERT_EQ(run({"--headless", "--seed", "77", "--to", "StarField", "--trace", file("a.jsonl")}).exitStatus, 0);
  ASSERT_EQ(run({"--headless", "--seed", "77", "--to", "StarField", "--trace", file("b.jsonl")}).exitStatus, 0);
  std::ifstream a(file("a.jsonl")), b(file("b.jsonl"));
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
  // Two empty or missing traces would also compare equal, so a minimum size is asked for.
  EXPECT_GT(sa.str().size(), 1000u);
}

TEST_F(ProgramRun, FromAndToShowOnlyTheirStretchOnTheTrueState) {
  const auto result = run({"--headless", "--seed", "5", "--from", "SpectrumScene", "--to", "SpinningSign", "--trace",
                           file("trace.jsonl")});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << output();
  const auto trace = ReadTraceFile(file("trace.jsonl"));
  // `front()` and `back()` below need at least one line.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front()["ev"], "step") << "nothing is traced before the first step shown";
  EXPECT_EQ(StepNames(trace), (std::vector<std::string>{"SpectrumScene", "SpinningSign"}));
  // The steps before ran on the machine: the spectrum begins well into the run.
  EXPECT_GT(trace.front().number("t"), 40000.0);
  EXPECT_EQ(trace.back()["ev"], "exit");
  EXPECT_EQ(trace.back()["code"], "0");
}

// A screenshot time in the stretch a --from run passes over unseen shows
// nothing: the run says so when it gets there, writes no file for it, still
// takes the others, and fails.
TEST_F(ProgramRun, AScreenshotInTheUnseenStretchIsReportedAndWritesNoFile) {
  // With this seed the test above finds SpectrumScene starting after 40000 ms, so 1000 ms lies in
  // the unseen part, while 50000 ms has to fall within the scene itself.
  const auto result = run({"--headless", "--seed", "5", "--from", "SpectrumScene", "--to", "SpectrumScene",
                           "--screenshot-at", "1000:" + file("early.png"), "--screenshot-at",
                           "50000:" + file("seen.png")});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 1) << output();
  EXPECT_FALSE(fs::exists(file("early.png")));
  EXPECT_TRUE(fs::exists(file("seen.png")));
  EXPECT_NE(output().find("early.png: at 1000 ms nothing was shown yet"), std::string::npos) << output();
}

// Unseen, the interlude runs its programs as a headless run does, so that
// what follows begins when it does in a straight run.
TEST_F(ProgramRun, TheUnseenInterludeRunsItsProgramsAndKeepsTheStraightRunsTimes) {
  // The time is returned as the trace's text, so the two runs must agree to the last printed
  // digit, with no tolerance.
  const auto noiseStart = [this](const std::string& traceName) {
    for (const TraceLine& l : ReadTraceFile(file(traceName)))
      if (l["ev"] == "step" && l["name"] == "NoiseScene") return l["t"];
    return std::string("none");
  };
  ASSERT_EQ(run({"--headless", "--seed", "7", "--to", "NoiseScene", "--trace", file("straight.jsonl")}).exitStatus, 0)
      << output();
  ASSERT_EQ(run({"--headless", "--seed", "7", "--from", "NoiseScene", "--to", "NoiseScene", "--trace",
                 file("from.jsonl")})
                .exitStatus,
            0)
      << output();
  EXPECT_EQ(noiseStart("from.jsonl"), noiseStart("straight.jsonl"));
  EXPECT_TRUE(fs::exists(file("orbix.dat")));
  EXPECT_FALSE(fs::exists(file("gifs.exe")));

  // An interpreter that only notes that it ran.
  const std::string marker = file("ran.txt");
  {
    // The inner block closes the script, so its text is on disk before anything runs it.
    std::ofstream script(file("NOTE.sh"));
    // `$*` joins the arguments into one line and `>>` appends, so three calls leave three lines in
    // the marker file.
    script << "#!/bin/sh\necho \"$*\" >> '" << marker << "'\n";
  }
  // A newly written file has no execute permission, and the program could not start it as its
  // interpreter.
  fs::permissions(file("NOTE.sh"), fs::perms::owner_all);
  // Replaces the fixture's COMSPEC for the rest of this test.
  testing::ScopedEnv comspec("COMSPEC", file("NOTE.sh"));
  ASSERT_EQ(run({"--headless", "--seed", "3", "--from", "NoiseScene", "--to", "NoiseScene"}).exitStatus, 0);
  std::ifstream in(marker);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The script renames nothing, yet all three commands are still issued, in this order.
  EXPECT_EQ(lines, (std::vector<std::string>{"/C ren orbix.dat gifs.exe", "/C gifs.exe", "/C ren gifs.exe orbix.dat"}));
}

TEST_F(ProgramRun, BadOptionsAreRefused) {
  // The option at fault is second in each case, which lets `args[1]` label the failures below.
  const std::vector<std::vector<std::string>> cases = {
      {"--headless", "--from", "NoSuchScene"},
      {"--headless", "--screenshot-at", "soon.png"},
      {"--headless", "--opl-core", "ymf262"},
      {"--headless", "--speed", "0"},
      {"--headless", "--no-such-option"},
  };
  for (const auto& args : cases) {
    const auto result = run(args);
    EXPECT_TRUE(result.ended);
    // Status 2 marks a refused command line; runs that fail later on end with 1.
    EXPECT_EQ(result.exitStatus, 2) << args[1];
    EXPECT_FALSE(output().empty()) << args[1] << ": says why";
  }
}

TEST_F(ProgramRun, AnOutputThatCannotBeOpenedEndsTheRunBeforeItStartsNamingTheFile) {
  for (const std::string option : {"--trace", "--wav", "--opl-capture"}) {
    // The directory does not exist, so the file cannot be created either.
    const std::string path = "/nonexistent/dir/out." + std::string(option == "--opl-capture" ? "dro" : "txt");
    const auto result = run({"--headless", "--seed", "1", option, path});
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitStatus, 1) << option;
    EXPECT_NE(output().find(path), std::string::npos) << option << ": names the file in " << output();
    // These words begin a line the full demo prints, so their absence shows it was not reached.
    EXPECT_EQ(output().find("Pretty good"), std::string::npos) << option << ": the demo did not start";
  }
}

TEST_F(ProgramRun, WithoutADisplayGraphicsStartUpFindsNoHardware) {
  // The fixture has already dropped the display variables; an inherited offscreen driver would
  // still give SDL a display, so that goes too.
  testing::ScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
  // A failed run keeps no trace file of its own: this one is written straight.
  const testing::InheritedFile traceFile(file("trace.jsonl"));
  // No `--headless` here: the run has to look for a real display in order to fail.
  const auto result = run({"--no-sound", "--trace", traceFile.name()});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(output().find("Graphics error: Graphics hardware not detected"), std::string::npos) << output();
  const auto trace = ReadTraceFile(file("trace.jsonl"));
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back()["code"], "1");
  // The failure comes before any switch of display mode.
  for (const TraceLine& l : trace) EXPECT_NE(l["ev"], "mode");
}

}  // namespace
}  // namespace amber
