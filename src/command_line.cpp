#include "command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>

#include "driver/run_demo.h"

namespace amber {
namespace {

int ParseOptions(int argc, char** argv, Options& o, bool& exitNow) {
  CLI::App app{"Amber Horizon III by Kalvex, on an emulated 1990s PC.\n"
               "With no options the demo plays in a window with sound, in real time."};
  app.set_version_flag("--version", std::string("amber-horizon ") + AMBER_VERSION);
  app.add_flag("--headless", o.headless, "Run with no window and no audio device, as fast as possible");
  app.add_option("--seed", o.seed, "Fix the machine's time of day (seconds after midnight) so runs repeat exactly");
  std::vector<std::string> shots;
  app.add_option("--screenshot-at", shots, "Save the frame on display at virtual time MS as a PNG (repeatable)")
      ->type_name("MS:FILE.png");
  app.add_option("--trace", o.tracePath, "Write platform events as JSON Lines")->type_name("FILE");
  app.add_option("--speed", o.speed, "Scale the machine's drawing speed (waits stay exact)")
      ->check(CLI::Range(0.01, 1000.0));
  app.add_option("--from", o.fromStep, "Start showing at this step (name or number); earlier steps run unseen")
      ->type_name("STEP");
  app.add_option("--to", o.toStep, "End the run right after this step (name or number)")->type_name("STEP");
  app.add_option("--scale", o.scale, "Window size as a whole multiple of 640x480")->check(CLI::Range(1, 8));
  app.add_flag("--fullscreen", o.fullscreen, "Start in fullscreen (Alt+Enter or F11 toggles)");
  bool noSound = false;
  app.add_flag("--no-sound", noSound, "Play in silence (timing unchanged)");
  app.add_option("--opl-core", o.oplCore, "FM chip emulator: nuked (accurate) or mame (faster)")
      ->check(CLI::IsMember({"nuked", "mame"}));
  app.add_option("--wav", o.wavPath, "Write the sound as 16-bit PCM WAV")->type_name("FILE");
  app.add_option("--opl-capture", o.oplCapturePath, "Write the FM register writes (.dro or .vgm)")->type_name("FILE");
  app.add_option("--record", o.recordPath, "Record picture and sound to a video file (.mp4 or .mkv) through ffmpeg")
      ->type_name("FILE");
  app.add_flag("--quiet", o.quiet, "No progress output while a headless run renders");
  std::string steps = "Steps, for --from and --to:";
  for (int i = 1; i <= DemoStepCount(); ++i) steps += (i % 6 == 1 ? "\n  " : " ") + std::string(DemoStepName(i));
  app.footer(steps);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitNow = true;
    // Help and version end with 0; any wrong option with 2.
    return app.exit(e) == 0 ? 0 : 2;
  }
  o.sound = !noSound;
  for (const std::string& s : shots) {
    auto shot = ParseScreenshotOption(s);
    if (!shot) {
      std::cerr << "amber-horizon: --screenshot-at wants MS:FILE.png, got \"" << s << "\"\n";
      exitNow = true;
      return 2;
    }
    o.screenshots.push_back(*shot);
  }
  return 0;
}

int RunStep(const std::string& name, const char* option, int fallback, bool& bad) {
  if (name.empty()) return fallback;
  const int n = FindDemoStep(name);
  if (n == 0) {
    std::cerr << "amber-horizon: " << option << ": no step called \"" << name << "\"\n";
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
  if (bad) return 2;
  return std::nullopt;
}


std::optional<host::Screenshot> ParseScreenshotOption(const std::string& text) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return std::nullopt;
  double ms = 0;
  const char* first = text.data();
  const char* last = text.data() + colon;
  const auto [end, ec] = std::from_chars(first, last, ms);
  if (ec != std::errc() || end != last || ms < 0) return std::nullopt;
  return host::Screenshot{static_cast<machine::Nanos>(ms * static_cast<double>(machine::kNanosPerMilli)),
                    text.substr(colon + 1)};
}

}  // namespace amber
