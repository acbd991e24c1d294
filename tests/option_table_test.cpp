// The option table through both of its readers: the command line (argv, as
// the program gets it) and a page's address. The same case given both ways
// must come out as the same options, or be refused in the same words.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "session/command_line.h"
#include "session/option_table.h"
#include "session/query_options.h"

namespace amber {
namespace {

using session::Options;
using session::RunPoint;

// The options that differ from a run given none, in a fixed order.
std::string Describe(const Options& o) {
  const Options plain;
  std::vector<std::string> parts;
  // A time prints as whole nanoseconds and a step with a leading #, so 61.5s gives 61500000000ns
  // and step 9 gives #9. The two cannot be mistaken for each other in an expected string.
  const auto point = [](const RunPoint& p) {
    std::string text = p.isTime() ? std::to_string(*p.time) : std::to_string(p.step);
    return p.isTime() ? text.append("ns") : text.insert(0, 1, '#');
  };
  // The order of these lines fixes the order of the words, whatever order the options were given
  // in: autostart=1&integer=1 comes out as "integer autostart".
  if (o.headless) parts.push_back("headless");
  if (o.seed) parts.push_back("seed=" + std::to_string(*o.seed));
  // Step 0 with no time stands for a point that was not given, which works because the readers
  // refuse 0 as a step number. A time of 0 still counts as given and would print as 0ns.
  if (o.from.isTime() || o.from.step != 0) parts.push_back("from=" + point(o.from));
  if (o.to.isTime() || o.to.step != 0) parts.push_back("to=" + point(o.to));
  // std::to_string writes a floating-point number with six decimals, so a speed of 2.5 reads
  // speed=2.500000.
  if (o.speed != plain.speed) parts.push_back("speed=" + std::to_string(o.speed));
  if (o.scale != plain.scale) parts.push_back("scale=" + std::to_string(o.scale));
  if (o.fullscreen) parts.push_back("fullscreen");
  if (o.integerScale) parts.push_back("integer");
  if (!o.sound) parts.push_back("silent");
  if (o.oplCore == machine::OplChip::Core::Mame) parts.push_back("mame");
  if (o.quiet) parts.push_back("quiet");
  if (o.autostart) parts.push_back("autostart");
  for (const host::Screenshot& s : o.outputs.screenshots)
    parts.push_back("shot=" + std::to_string(s.at) + ":" + s.path);
  if (!o.outputs.tracePath.empty()) parts.push_back("trace=" + o.outputs.tracePath);
  if (!o.outputs.wavPath.empty()) parts.push_back("wav=" + o.outputs.wavPath);
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : " ") + p;
  return text;
}

// What one call of the parser left: exit is empty when the options were taken and the run can go
// on, 0 after the help or the version, and 2 after a refusal.
struct CommandLineResult {
  std::optional<int> exit;
  Options options;
  std::string out, err;
};

// Calls the parser as main would: builds an argv from args, catches both output streams as text
// and returns everything by value. helpFooter is empty unless a test wants a block of its own
// under the help.
CommandLineResult RunCommandLine(const std::vector<std::string>& args, std::string_view helpFooter = {}) {
  std::vector<std::string> words = {"amber-horizon"};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers go into the strings held by words, so they are taken only once words is complete;
  // another string added afterwards could move them all and leave argv dangling.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  CommandLineResult r;
  std::ostringstream out, err;
  r.exit = session::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), r.options, out, err, helpFooter);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// One value spelled for both readers. A row with options is one they take; a null options marks a
// refusal, and then said and saidInPage must both be set, as the test makes strings from them.
struct BothWaysCase {
  std::vector<std::string> args;
  const char* query;
  const char* options;  // Describe() of what both take, when they take it
  // When refused: the command line's line (without the program's prefix)
  // and the page's.
  const char* said = nullptr;
  const char* saidInPage = nullptr;
};

// An empty options string means the row is taken and changes nothing, which is not the same as
// nullptr. The step names rest on the order of the 17 steps: ZoomTitle is 3, SetGraphMode 8 and
// 14, SpectrumScene 9, NoiseScene 15. For times, 1:01.5 is 60 + 1.5 seconds, or 61500000000 ns;
// 9300000000s would be 9.3e18 ns, above the 9.22e18 or so that a signed 64-bit number holds.
const BothWaysCase kBothWays[] = {
    {{}, "", ""},
    {{"--seed", "7"}, "seed=7", "seed=7"},
    {{"--seed", "-3"}, "?seed=-3", "seed=-3"},
    {{"--seed", "1", "--seed", "2"}, "seed=1&seed=2", "seed=2"},
    {{"--from", "SpectrumScene", "--to", "12"}, "from=SpectrumScene&to=12", "from=#9 to=#12"},
    // A repeated name: the first, or the K-th by NAME:K; names in any case.
    {{"--from", "SetGraphMode"}, "from=SetGraphMode", "from=#8"},
    {{"--from", "SetGraphMode:2"}, "from=SetGraphMode:2", "from=#14"},
    {{"--from", "setgraphmode:1", "--to", "NOISESCENE"}, "from=setgraphmode:1&to=NOISESCENE", "from=#8 to=#15"},
    {{"--from", "SetGraphMode:3"}, "from=SetGraphMode:3", nullptr,
     "--from SetGraphMode:3: there are 2 steps called SetGraphMode",
     "from=SetGraphMode:3: there are 2 steps called SetGraphMode"},
    {{"--to", "ZoomTitle:2"}, "to=ZoomTitle:2", nullptr, "--to ZoomTitle:2: there is one step called ZoomTitle",
     "to=ZoomTitle:2: there is one step called ZoomTitle"},
    {{"--to", "ZoomTitle:0"}, "to=ZoomTitle:0", nullptr,
     "--to ZoomTitle:0: NAME:K counts the steps of that name from 1 (SetGraphMode:2)",
     "to=ZoomTitle:0: NAME:K counts the steps of that name from 1 (SetGraphMode:2)"},
    {{"--from", "Plasma"}, "from=Plasma", nullptr, "--from Plasma: no step called \"Plasma\"",
     "from=Plasma: no step called \"Plasma\""},
    // Step numbers count from 1.
    {{"--from", "1", "--to", "17"}, "from=1&to=17", "from=#1 to=#17"},
    {{"--from", "0"}, "from=0", nullptr, "--from 0: there is no step 0: the steps are numbered 1 to 17",
     "from=0: there is no step 0: the steps are numbered 1 to 17"},
    {{"--to", "99999999999"}, "to=99999999999", nullptr,
     "--to 99999999999: there is no step 99999999999: the steps are numbered 1 to 17",
     "to=99999999999: there is no step 99999999999: the steps are numbered 1 to 17"},
    // Times carry a unit; a bare number is a step.
    {{"--from", "61.5s"}, "from=61.5s", "from=61500000000ns"},
    {{"--from", "61500ms"}, "from=61500ms", "from=61500000000ns"},
    {{"--from", "1:01.5"}, "from=1:01.5", "from=61500000000ns"},
    {{"--from", "0.000000001s", "--to", "2:00"}, "from=0.000000001s&to=2:00", "from=1ns to=120000000000ns"},
    {{"--from", "0.25ms"}, "from=0.25ms", "from=250000ns"},
    {{"--from", "61.5"}, "from=61.5", nullptr,
     "--from 61.5: a time needs its unit (61.5s, 61500ms or 1:01.5); a whole number is a step's number",
     "from=61.5: a time needs its unit (61.5s, 61500ms or 1:01.5); a whole number is a step's number"},
    {{"--from", "1:1"}, "from=1:1", nullptr,
     "--from 1:1: a time in minutes and seconds is written M:SS or M:SS.FFF (1:01.5)",
     "from=1:1: a time in minutes and seconds is written M:SS or M:SS.FFF (1:01.5)"},
    {{"--to", "1:60"}, "to=1:60", nullptr,
     "--to 1:60: a time in minutes and seconds has at most 59 seconds after the colon",
     "to=1:60: a time in minutes and seconds has at most 59 seconds after the colon"},
    {{"--to", "1.0000000001s"}, "to=1.0000000001s", nullptr,
     "--to 1.0000000001s: is finer than the machine's clock, which counts whole nanoseconds",
     "to=1.0000000001s: is finer than the machine's clock, which counts whole nanoseconds"},
    {{"--to", "9300000000s"}, "to=9300000000s", nullptr,
     "--to 9300000000s: lies beyond the reach of the machine's clock",
     "to=9300000000s: lies beyond the reach of the machine's clock"},
    {{"--to", ""}, "to=", nullptr,
     "--to \"\": wants a step (its number, its name or NAME:K) or a time with its unit (61.5s, 61500ms or 1:01.5)",
     "to=: wants a step (its number, its name or NAME:K) or a time with its unit (61.5s, 61500ms or 1:01.5)"},
    // A stretch that would end before it starts: steps against steps, times
    // against times; a step and a time are not weighed against each other.
    {{"--from", "NoiseScene", "--to", "ZoomTitle"}, "from=NoiseScene&to=ZoomTitle", nullptr,
     "--from NoiseScene comes after --to ZoomTitle: the run would end before it starts",
     "from=NoiseScene comes after to=ZoomTitle: the run would end before it starts"},
    {{"--from", "1:10", "--to", "61.5s"}, "from=1:10&to=61.5s", nullptr,
     "--from 70s comes after --to 61.5s: the run would end before it starts",
     "from=70s comes after to=61.5s: the run would end before it starts"},
    {{"--from", "61500ms", "--to", "1:01.5"}, "from=61500ms&to=1:01.5", nullptr,
     "--from 61.5s is the moment of --to 61.5s: the run would end before it starts",
     "from=61.5s is the moment of to=61.5s: the run would end before it starts"},
    {{"--to", "0s"}, "to=0s", nullptr, "--to 0s: the run would end before it starts",
     "to=0s: the run would end before it starts"},
    {{"--from", "SetGraphMode:2", "--to", "SetGraphMode:2"}, "from=SetGraphMode:2&to=14", "from=#14 to=#14"},
    {{"--from", "NoiseScene", "--to", "10s"}, "from=NoiseScene&to=10s", "from=#15 to=10000000000ns"},
    {{"--from", "5s", "--to", "ZoomTitle"}, "from=5s&to=ZoomTitle", "from=5000000000ns to=#3"},
    // The rest of what both spellings share.
    {{"--opl-core", "mame"}, "core=mame", "mame"},
    {{"--opl-core", "opl3"}, "core=opl3", nullptr, "--opl-core opl3: wants nuked or mame",
     "core=opl3: wants nuked or mame"},
    {{"--no-sound"}, "sound=0", "silent"},
    {{"--no-sound"}, "sound=no", "silent"},
    {{"--integer-scale"}, "integer=yes", "integer"},
    {{"--seed", "7x"}, "seed=7x", nullptr, "--seed 7x: wants a whole number of seconds",
     "seed=7x: wants a whole number of seconds"},
    {{"--seed", "1.5"}, "seed=1.5", nullptr, "--seed 1.5: wants a whole number of seconds",
     "seed=1.5: wants a whole number of seconds"},
    {{"--seed", "99999999999999999999"}, "seed=99999999999999999999", nullptr,
     "--seed 99999999999999999999: wants a whole number of seconds",
     "seed=99999999999999999999: wants a whole number of seconds"},
};

// Runs each row through both readers and compares each with the table rather than with the other,
// so a mistake they share is caught too.
TEST(OptionTable, BothSpellingsTakeOrRefuseAValueAlike) {
  for (const BothWaysCase& c : kBothWays) {
    const CommandLineResult cli = RunCommandLine(c.args);
    const session::QueryOptions page = session::ReadQueryOptions(c.query);
    // Notes are for names the page passes over, and the table uses only names it takes.
    EXPECT_TRUE(page.notes.empty()) << c.query;
    if (c.options) {
      EXPECT_FALSE(cli.exit.has_value()) << c.query << ": " << cli.err;
      EXPECT_EQ(cli.err, "") << c.query;
      EXPECT_EQ(Describe(cli.options), c.options) << c.query;
      EXPECT_EQ(page.refusals, std::vector<std::string>()) << c.query;
      EXPECT_EQ(Describe(page.options), c.options) << c.query;
    } else {
      // An empty exit is not equal to 2, so a bad value that was taken fails here as well.
      EXPECT_EQ(cli.exit, 2) << c.query;
      // Compares the whole of err, so one fault must give exactly one line, with the program's
      // name before it and a newline after it.
      EXPECT_EQ(cli.err, "amber-horizon: " + std::string(c.said) + "\n") << c.query;
      EXPECT_EQ(page.refusals, std::vector<std::string>{c.saidInPage}) << c.query;
    }
  }
}

TEST(OptionTable, EveryStepIsWrittenBackAsItIsRead) {
  // The help and the messages name steps as the readers take them, the
  // second SetGraphMode included.
  for (int n = 1; n <= 17; ++n) {
    // Setting step and leaving time empty makes it a step. Number 14 is the telling case: written
    // as plain SetGraphMode it would be read back as 8.
    RunPoint p;
    p.step = n;
    const std::string text = session::RunPointText(p);
    const auto back = session::ReadRunPoint(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->step, n) << text;
    EXPECT_FALSE(back->isTime()) << text;
  }
  // Zero has to come back as a time and not as a point left out, 1 ns needs nine decimals of a
  // second, and 9e18 ns lies close to the top of a signed 64-bit count. The comparison is exact,
  // so any rounding in the text shows.
  for (const machine::Nanos t : {machine::Nanos{0}, machine::Nanos{1}, machine::Nanos{61'500'000'000},
                                 machine::Nanos{130'620'000'000}, machine::Nanos{9'000'000'000'000'000'000}}) {
    RunPoint p;
    p.time = t;
    const auto back = session::ReadRunPoint(session::RunPointText(p));
    ASSERT_TRUE(back && back->isTime()) << session::RunPointText(p);
    EXPECT_EQ(*back->time, t);
  }
}

TEST(OptionTable, ThePagesSwitchesTakeYesAndNoInEveryUsualWord) {
  for (const char* yes : {"1", "yes", "true", "on", "YES", "True"}) {
    const auto page = session::ReadQueryOptions(std::string("autostart=") + yes + "&integer=" + yes);
    EXPECT_TRUE(page.refusals.empty()) << yes;
    EXPECT_EQ(Describe(page.options), "integer autostart") << yes;
  }
  for (const char* no : {"0", "no", "false", "off", "NO"}) {
    // Autostart is off anyway, so for it the test shows only that the word is taken; that the word
    // is read as no shows in the sound, which is on by default.
    const auto page = session::ReadQueryOptions(std::string("autostart=") + no + "&sound=" + no);
    EXPECT_TRUE(page.refusals.empty()) << no;
    EXPECT_EQ(Describe(page.options), "silent") << no;
  }
  const auto page = session::ReadQueryOptions("autostart=maybe&sound=");
  EXPECT_EQ(page.refusals, (std::vector<std::string>{
                               "autostart=maybe: wants yes or no (1 or 0, true or false, on or off)",
                               "sound=: wants yes or no (1 or 0, true or false, on or off)",
                           }));
  // A refused switch keeps its default: sound stays on and autostart off.
  EXPECT_EQ(Describe(page.options), "");
}

TEST(OptionTable, ThePageNotesNamesItDoesNotTakeAndDecodesTheAddress) {
  // Refusals are for options the page knows whose value it cannot use; notes are for names it
  // passes over, be they unknown or of the command line only.
  struct Case {
    const char* query;
    const char* options;
    std::vector<std::string> refusals, notes;
  };
  // Decoded by hand: %53 is S, %3A and %3a are the colon, %6D is m, %35 is 5, and + is a space, so
  // to=+ asks for a step named by one blank. %2 lacks its second digit and stays as written. An
  // empty pair between two & is skipped without a note, while a bare name such as fbclid gets one.
  const Case cases[] = {
      {"?utm_source=news&seed=7&speed=2&fbclid", "seed=7", {},
       {"utm_source: not an option of this page, passed over",
        "speed: an option of the command line only (--speed), passed over",
        "fbclid: not an option of this page, passed over"}},
      {"?from=%53pectrumScene&&to=+", "from=#9", {"to= : no step called \" \""}, {}},
      {"from=1%3A01.5&to=SetGraphMode%3a2&core=ma%6De", "from=61500000000ns to=#14 mame", {}, {}},
      {"seed=%2&to=%35", "to=#5", {"seed=%2: wants a whole number of seconds"}, {}},
      {"?s%65ed=12", "seed=12", {}, {}},
      // What a link carries is said as one plain line, its control characters written out.
      {"seed=7%0Aplayed&x%1B%5B2J", "", {"seed=7\\x0aplayed: wants a whole number of seconds"},
       {"x\\x1b[2J: not an option of this page, passed over"}},
      // A stretch that would end before it starts is dropped whole.
      {"from=PlasmaScene&to=SpinningSign&seed=3", "seed=3",
       {"from=PlasmaScene comes after to=SpinningSign: the run would end before it starts"}, {}},
  };
  for (const Case& c : cases) {
    const auto page = session::ReadQueryOptions(c.query);
    // One bad value does not cost the others: with seed=%2&to=%35 the seed is refused and to=#5
    // still stands.
    EXPECT_EQ(Describe(page.options), c.options) << c.query;
    EXPECT_EQ(page.refusals, c.refusals) << c.query;
    EXPECT_EQ(page.notes, c.notes) << c.query;
  }
}

TEST(OptionTable, TheCommandLineSaysEveryRefusalInItsOrderWithTheProgramsName) {
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;
  };
  // The parser does not stop at its first bad value: three of them give three lines in one go. 14
  // ms is refused as a screenshot time because it lies before the first refresh at 14.267981 ms.
  const Case cases[] = {
      {{"--speed", "0", "--seed", "x", "--trace", ""}, 2,
       "amber-horizon: --speed 0: wants a number from 0.01 to 1000\n"
       "amber-horizon: --seed x: wants a whole number of seconds\n"
       "amber-horizon: --trace \"\": wants a file name\n"},
      {{"--scale", "9"}, 2, "amber-horizon: --scale 9: wants a whole number from 1 to 8\n"},
      {{"--screenshot-at", "14:a.png"}, 2,
       "amber-horizon: --screenshot-at 14:a.png: the first refresh comes at 14.267981 ms: nothing is on display before "
       "it\n"},
      // CLI11's own findings, under the same name.
      {{"--bogus"}, 2, "amber-horizon: The following argument was not expected: --bogus (--help lists the options)\n"},
      {{"--seed"}, 2, "amber-horizon: --seed: 1 required N missing (--help lists the options)\n"},
      {{"demo.exe"},
       2,
       "amber-horizon: The following argument was not expected: demo.exe (--help lists the options)\n"},
  };
  for (const Case& c : cases) {
    const CommandLineResult r = RunCommandLine(c.args);
    // args.front() serves as the label, so a row must have at least one argument.
    EXPECT_EQ(r.exit, c.exit) << c.args.front();
    EXPECT_EQ(r.err, c.err) << c.args.front();
    EXPECT_EQ(r.out, "") << c.args.front();
  }
  // What is taken.
  const CommandLineResult ok =
      RunCommandLine({"--headless", "--quiet", "--speed", "2.5", "--scale", "3", "--fullscreen", "--screenshot-at",
                      "1000:a.png", "--screenshot-at", "2000.5:b.png", "--trace", "t.jsonl", "--wav", "w.wav"});
  EXPECT_FALSE(ok.exit.has_value()) << ok.err;
  // A repeated --screenshot-at adds a picture, where a repeated --seed keeps only the last value.
  // The moments are given in milliseconds and held in nanoseconds, so 2000.5 becomes 2000500000.
  EXPECT_EQ(Describe(ok.options),
            "headless speed=2.500000 scale=3 fullscreen quiet shot=1000000000:a.png shot=2000500000:b.png "
            "trace=t.jsonl wav=w.wav");
}

TEST(OptionTable, TheHelpNumbersTheStepsFromOneAndEndsWithTheProgramsOwnBlock) {
  const CommandLineResult help = RunCommandLine({"--help"}, "Keys in the window:\n  p  pause\n");
  EXPECT_EQ(help.exit, 0);
  EXPECT_EQ(help.err, "");
  // Step numbers are right-aligned, hence the blank before 8. The first SetGraphMode is listed by
  // its bare name and the second as SetGraphMode:2, the forms the options take.
  for (const char* shown : {"--seed N", "--from STEP|TIME", "--opl-core nuked|mame", "--no-sound", "the first is 1",
                            "61.5s, 61500ms or 1:01.5", "  1 RequireCpu286", " 8 SetGraphMode", "14 SetGraphMode:2",
                            "17 Halt"})
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown << "\n" << help.out;
  EXPECT_NE(help.out.find("Keys in the window:\n  p  pause\n"), std::string::npos) << help.out;
  // find returns npos, the largest position there is, for text that is absent, so this check of
  // the order needs the presence checks above it.
  EXPECT_GT(help.out.find("Keys in the window"), help.out.find("17 Halt"));

  // Asking for the version wins over the bad seed: exit is 0 and no refusal is written.
  const CommandLineResult version = RunCommandLine({"--version", "--seed", "x"});
  EXPECT_EQ(version.exit, 0);
  // rfind from position 0 matches only at the very start, so whatever follows the name is left
  // open.
  EXPECT_EQ(version.out.rfind("amber-horizon ", 0), 0u) << version.out;
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace amber
