// amber-horizon: the demo on an emulated PC, in a window or headless.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

#include "driver/run_demo.h"
#include "platform/emulated_pc.h"
#include "platform/host/common/front_end_fan_out.h"
#include "platform/host/common/options.h"
#include "platform/host/headless/headless_front_end.h"
#include "platform/host/headless/progress_reporter.h"
#include "platform/host/headless/sound_outputs.h"
#include "platform/host/headless/video_recorder.h"
#include "platform/host/window/window_front_end.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime_state.h"

namespace {

using amber::host::Options;

void OnTerminationSignal(int) {
  amber::host::RequestHostTermination();
  amber::host::WindowFrontEnd::RequestStop();
}

void InstallSignalHandlers() {
  struct sigaction sa{};
  sa.sa_handler = &OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A closed standard output (amber-horizon | head) must not kill the run
  // before its exit chain: the console's echo just stops reaching it.
  signal(SIGPIPE, SIG_IGN);
}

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
  for (int i = 1; i <= amber::DemoStepCount(); ++i) steps += (i % 6 == 1 ? "\n  " : " ") + std::string(amber::DemoStepName(i));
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
    auto shot = amber::host::ParseScreenshotOption(s);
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
  const int n = amber::FindDemoStep(name);
  if (n == 0) {
    std::cerr << "amber-horizon: " << option << ": no step called \"" << name << "\"\n";
    bad = true;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool exitNow = false;
  const int parseResult = ParseOptions(argc, argv, options, exitNow);
  if (exitNow) return parseResult;

  bool bad = false;
  amber::runtime::Runtime::StepRange range;
  range.from = RunStep(options.fromStep, "--from", 1, bad);
  range.to = RunStep(options.toStep, "--to", amber::DemoStepCount(), bad);
  if (bad) return 2;

  // The window comes first: without a display, the adapter detection finds no
  // hardware and the demo says so.
  std::unique_ptr<amber::host::WindowFrontEnd> window;
  bool displayPresent = true;
  if (!options.headless) {
    amber::host::WindowOptions w;
    w.scale = options.scale;
    w.fullscreen = options.fullscreen;
    w.sound = options.sound;
    window = std::make_unique<amber::host::WindowFrontEnd>(w);
    std::string why;
    if (!window->open(&why)) {
      std::cerr << "amber-horizon: no display (" << why << ")\n";
      window.reset();
      displayPresent = false;
    }
  }

  amber::machine::MachineConfig config;
  config.costs.speed = options.speed;
  config.displayPresent = displayPresent;
  config.oplCore = options.oplCore == "mame" ? amber::machine::OplChip::Core::Mame
                                             : amber::machine::OplChip::Core::Nuked;
  if (options.seed) config.timeOfDaySeconds = static_cast<double>(((*options.seed % 86400) + 86400) % 86400);

  amber::EmulatedPc pc(config);
  amber::machine::Machine& machine = pc.machine();
  pc.runtime().setStepRange(range);
  if (range.from > 1) machine.setPresenting(false);

  amber::host::FrontEndFanOut frontEnds;
  std::unique_ptr<amber::host::WavOutput> wav;
  std::unique_ptr<amber::host::OplCaptureOutput> oplCapture;
  std::unique_ptr<amber::host::VideoRecorder> recorder;
  if (!options.recordPath.empty()) {
    std::string why;
    recorder = amber::host::VideoRecorder::Start(options.recordPath, &why);
    if (!recorder) {
      std::cerr << "amber-horizon: " << why << "\n";
      return 1;
    }
  }
  try {
    if (!options.tracePath.empty()) machine.trace().openFile(options.tracePath);
    if (!options.wavPath.empty()) wav = std::make_unique<amber::host::WavOutput>(options.wavPath);
    if (!options.oplCapturePath.empty())
      oplCapture = std::make_unique<amber::host::OplCaptureOutput>(machine, options.oplCapturePath);
  } catch (const std::exception& e) {
    std::cerr << "amber-horizon: " << e.what() << "\n";
    return 2;
  }

  amber::host::HeadlessFrontEnd::Options headlessOptions;
  headlessOptions.screenshots = options.screenshots;
  // Typed input comes from the window when there is one, else from stdin.
  headlessOptions.readStdinForInput = window == nullptr;
  auto headless = std::make_unique<amber::host::HeadlessFrontEnd>(headlessOptions);
  if (window) frontEnds.add(window.get());
  frontEnds.add(headless.get());
  if (wav) frontEnds.add(wav.get());
  if (oplCapture) frontEnds.add(oplCapture.get());
  if (recorder) frontEnds.add(recorder.get());
  std::unique_ptr<amber::host::ProgressReporter> progress;
  if (!window && !options.quiet) {
    amber::host::ProgressReporter::Options p;
    p.firstStep = range.from;
    p.lastStep = range.to;
    progress = std::make_unique<amber::host::ProgressReporter>(pc.runtime(), p);
    frontEnds.add(progress.get());
  }
  machine.setFrontEnd(&frontEnds);

  InstallSignalHandlers();
  const int code = amber::runtime::RunProgram([] {
    amber::StartUpSoundModules();
    amber::RunDemo();
  });
  machine.setFrontEnd(nullptr);

  std::vector<std::string> errors = headless->errors();
  if (!machine.trace().error().empty()) errors.push_back(machine.trace().error());
  if (wav && !wav->error().empty()) errors.push_back(wav->error());
  if (oplCapture && !oplCapture->error().empty()) errors.push_back(oplCapture->error());
  if (recorder && !recorder->ok()) errors.push_back(recorder->error());
  if (recorder && recorder->ok() && code == 0) std::cerr << "amber-horizon: recorded " << recorder->path() << "\n";
  for (const std::string& e : errors) std::cerr << "amber-horizon: " << e << "\n";
  return errors.empty() ? code : (code != 0 ? code : 1);
}
