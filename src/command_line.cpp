/*
 * Turns argv into a filled Options, or into an exit code with the reasons on standard error.
 * ParseOptions lets CLI11 fill the fields and then checks the values CLI11 did not. Only if that
 * passes does ParseCommandLine turn step names into numbers and have the output request checked.
 * Within each of these two stages the checks go on after a problem and only set a flag, so one run
 * can report several mistakes.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

#include "driver/run_demo.h"
#include "platform/machine/machine.h"

namespace amber {
namespace {

// Both bounds are allowed values; the refusal message in ParseOptions spells them out, so change
// the two together.
constexpr double kSlowest = 0.01;
constexpr double kFastest = 1000.0;
// The latest screenshot time the clock can hold, in ms (just below the
// largest count of nanoseconds, 9.22e12 ms).
constexpr double kLatestShotMs = 9.2e12;

void Say(const std::string& what) { std::cerr << "amber-horizon: " << what << "\n"; }

// The stream's default format keeps six significant digits, so 14300000 ns reads as 14.3.
std::string MillisText(machine::Nanos t) {
  const double ms = static_cast<double>(t) / static_cast<double>(machine::kNanosPerMilli);
  std::ostringstream out;
  out << ms;
  return out.str();
}

// Whole numbers only, as typed; nothing out of range.
std::optional<long long> ParseWholeNumber(const std::string& text) {
  long long n = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars skips no spaces and takes no leading plus, so " 5" and "+5" are refused while "-5"
  // passes. Stopping short of the end refuses "12x", and a number too large sets ec.
  const auto [end, ec] = std::from_chars(first, last, n);
  if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
  return n;
}

// Ties an option's name to the string it fills, so one loop can check all the file options for an
// empty name.
struct PathOption {
  const char* name;
  std::string* value;
};

// The returned code counts only when exitNow is set; the caller ignores the 0 at the end.
int ParseOptions(int argc, char** argv, Options& o, bool& exitNow) {
  CLI::App app{"Amber Horizon III by Kalvex, on an emulated 1990s PC.\n"
               "With no options the demo plays in a window with sound, in real time."};
  app.set_version_flag("--version", std::string("amber-horizon ") + AMBER_VERSION);
  app.add_flag("--headless", o.headless, "Run with no window and no audio device, as fast as possible");
  // Taken as text so that ParseWholeNumber, not CLI11's own conversion, decides what counts as a
  // number.
  std::string seed;
  app.add_option("--seed", seed, "Fix the machine's time of day (seconds after midnight) so runs repeat exactly")
      ->type_name("N");
  std::vector<std::string> shots;
  app.add_option("--screenshot-at", shots, "Save the frame on display at virtual time MS as a PNG (repeatable)")
      ->type_name("MS:FILE.png");
  host::OutputRequest& out = o.outputs;
  app.add_option("--trace", out.tracePath, "Write platform events as JSON Lines")->type_name("FILE");
  app.add_option("--speed", o.speed, "Scale the machine's drawing speed (waits stay exact)")->type_name("X");
  app.add_option("--from", o.fromStep, "Start showing at this step (name or number); earlier steps run unseen")
      ->type_name("STEP");
  app.add_option("--to", o.toStep, "End the run right after this step (name or number)")->type_name("STEP");
  // The range applies to a typed value. Without the option scale keeps its 0, which lies outside 1
  // to 8 and so means that no size was asked for.
  app.add_option("--scale", o.scale, "Window size as a whole multiple of 640x480")->check(CLI::Range(1, 8));
  app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (Alt+Enter or F11 toggles)");
  bool noSound = false;
  app.add_flag("--no-sound", noSound, "Play in silence (timing unchanged)");
  app.add_option("--opl-core", o.oplCore, "FM chip emulator: nuked (accurate) or mame (faster)")
      ->check(CLI::IsMember({"nuked", "mame"}));
  app.add_option("--wav", out.wavPath, "Write the sound as 16-bit PCM WAV")->type_name("FILE");
  app.add_option("--opl-capture", out.oplCapturePath, "Write the FM register writes (.dro or .vgm)")
      ->type_name("FILE");
  app.add_option("--record", out.recordPath, "Record picture and sound to a video file (.mp4 or .mkv) through ffmpeg")
      ->type_name("FILE");
  app.add_flag("--quiet", o.quiet, "No progress output while a headless run renders");
  std::string steps = "Steps, for --from and --to:";
  // Six names to a line: steps 1, 7 and 13 each start a new one.
  for (int i = 1; i <= DemoStepCount(); ++i) steps += (i % 6 == 1 ? "\n  " : " ") + std::string(DemoStepName(i));
  app.footer(steps);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too; app.exit prints the text that fits the case.
    exitNow = true;
    // Help and version end with 0; any wrong option with 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  o.sound = !noSound;

  bool bad = false;
  auto refuse = [&](const std::string& why) {
    Say(why);
    bad = true;
  };
  // Asks whether the option was typed, not whether the text is empty, so a seed typed as "" is
  // refused instead of passing for none.
  if (app.count("--seed") > 0) {
    o.seed = ParseWholeNumber(seed);
    if (!o.seed) refuse("--seed wants a whole number of seconds, got \"" + seed + "\"");
  }
  // NaN compares false with both bounds, so the range test alone would let it through.
  if (!std::isfinite(o.speed) || o.speed < kSlowest || o.speed > kFastest)
    refuse("--speed wants a number from 0.01 to 1000, got " + app["--speed"]->as<std::string>());
  for (const PathOption& p : {PathOption{"--trace", &out.tracePath}, PathOption{"--wav", &out.wavPath},
                              PathOption{"--opl-capture", &out.oplCapturePath},
                              PathOption{"--record", &out.recordPath}})
    if (app.count(p.name) > 0 && p.value->empty()) refuse(std::string(p.name) + " wants a file name");
  for (const std::string& s : shots) {
    std::string why;
    if (auto shot = ParseScreenshotOption(s, &why))
      out.screenshots.push_back(*shot);
    else
      refuse("--screenshot-at " + s + ": " + why);
  }
  if (bad) {
    exitNow = true;
    return 2;
  }
  return 0;
}

// An empty name means the option was not given and yields the fallback. An unknown one returns 0
// and sets bad, which is never cleared here, so one flag can serve several calls.
int RunStep(const std::string& name, const char* option, int fallback, bool& bad) {
  if (name.empty()) return fallback;
  const int n = FindDemoStep(name);
  if (n == 0) {
    Say(std::string(option) + ": no step called \"" + name + "\"");
    bad = true;
  }
  return n;
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, Options& options) {
  bool exitNow = false;
  const int parseResult = ParseOptions(argc, argv, options, exitNow);
  if (exitNow) return parseResult;
  bool bad = false;
  options.firstStep = RunStep(options.fromStep, "--from", 1, bad);
  options.lastStep = RunStep(options.toStep, "--to", DemoStepCount(), bad);
  // An unknown step has number 0, which would draw a second, misleading message here, hence the
  // test of bad. The defaults are the first and last step, so this order can only be wrong when
  // both options were typed.
  if (!bad && options.firstStep > options.lastStep) {
    Say("--from " + options.fromStep + " comes after --to " + options.toStep + ": the run would end before it starts");
    bad = true;
  }
  for (const std::string& problem : host::CheckOutputRequest(options.outputs)) {
    Say(problem);
    bad = true;
  }
  if (bad) return 2;
  return std::nullopt;
}

std::optional<host::Screenshot> ParseScreenshotOption(const std::string& text, std::string* why) {
  auto fail = [why](const std::string& reason) -> std::optional<host::Screenshot> {
    if (why) *why = reason;
    return std::nullopt;
  };
  // The first colon splits the text, so the file name may hold others: "1500:a:b.png" is 1500 ms
  // and "a:b.png".
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
    return fail("wants MS:FILE.png, a time in milliseconds and a file name");
  double ms = 0;
  const char* first = text.data();
  const char* last = text.data() + colon;
  const auto [end, ec] = std::from_chars(first, last, ms);
  // from_chars also reads "inf" and "nan", hence the isfinite test. The upper bound must come
  // before the cast below, which is undefined for a value the integer type cannot hold.
  if (ec != std::errc() || end != last || !std::isfinite(ms) || ms < 0 || ms > kLatestShotMs)
    return fail("the time must be a number of milliseconds, at least 0 and at most 9.2e12");
  // Fractions of a millisecond count: 1500.5 becomes 1500500000 ns.
  const auto at = static_cast<machine::Nanos>(ms * static_cast<double>(machine::kNanosPerMilli));
  const machine::Nanos firstRefresh = machine::Machine::FirstRefreshTime();
  if (at < firstRefresh)
    return fail("the first refresh comes at " + MillisText(firstRefresh) + " ms: nothing is on display before it");
  return host::Screenshot{at, text.substr(colon + 1)};
}

}  // namespace amber
