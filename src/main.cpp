// amber-horizon: the demo on an emulated PC, in a window or headless.
#include <iostream>
#include <memory>

#include "command_line.h"
#include "driver/run_demo.h"
#include "platform/emulated_pc.h"
#include "platform/host/common/front_end_fan_out.h"
#include "platform/host/common/process_setup.h"
#include "platform/host/common/stdin_keyboard.h"
#include "platform/host/common/stop_signals.h"
#include "platform/host/outputs/output_set.h"
#include "platform/host/window/window_front_end.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime_state.h"

namespace {

void Report(const std::vector<std::string>& errors) {
  for (const std::string& e : errors) std::cerr << "amber-horizon: " << e << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  amber::host::SetUpProcess();
  amber::Options options;
  if (const auto exitCode = amber::ParseCommandLine(argc, argv, options)) return *exitCode;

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
    } else if (options.scale > 0 && window->scale() != options.scale) {
      std::cerr << "amber-horizon: a window of --scale " << options.scale << " does not fit the screen; it opens at "
                << window->scale() << "\n";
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
  pc.runtime().setStepRange({options.firstStep, options.lastStep});
  if (options.firstStep > 1) machine.setPresenting(false);
  // The whole demo, watched (a window, a recording, screenshots): the credits
  // stay to be read, and the window waits for a key before it closes.
  const bool watched = window || !options.outputs.recordPath.empty() || !options.outputs.screenshots.empty();
  if (watched && options.lastStep >= amber::FindDemoStep("CreditsScreen")) {
    constexpr amber::machine::Nanos kSecond = amber::machine::kNanosPerSecond;
    pc.runtime().setLastScreenHold({5 * kSecond, window ? 10 * kSecond : 0});
  }

  // From before the first output is opened: a stop signal is then the
  // machine's stop request, and the run ends through the exit path with its
  // outputs thrown away, never with one half-written.
  const amber::host::StopSignals stopSignals(machine);

  amber::host::OutputRequest request = options.outputs;
  request.progress = !window && !options.quiet;
  request.firstStep = options.firstStep;
  request.lastStep = options.lastStep;
  amber::host::OutputSet outputs(machine, pc.runtime(), amber::DemoSteps(), request);
  if (const auto errors = outputs.errors(); !errors.empty()) {
    Report(errors);
    // A stop signal breaks off an open that waits (a FIFO nobody reads yet).
    return machine.terminationRequested() ? 255 : 1;
  }

  // Typed input comes from the window when there is one, else from stdin.
  amber::host::StdinKeyboard stdinKeyboard;
  amber::host::FrontEndFanOut frontEnds;
  if (window)
    frontEnds.add(window.get());
  else
    frontEnds.add(&stdinKeyboard);
  frontEnds.add(&outputs);
  machine.setFrontEnd(&frontEnds);

  int code = amber::runtime::RunProgram([] {
    amber::StartUpSoundModules();
    amber::RunDemo();
  });
  machine.setFrontEnd(nullptr);
  // A stop that came while the last of the outputs were being written still
  // stops the run: they are not kept.
  if (machine.terminationRequested() && code == 0) code = 255;
  // The files take their names only after a run that came to its end.
  outputs.conclude(code == 0);

  const std::vector<std::string> errors = frontEnds.errors();
  const std::string recorded = outputs.keptRecording();
  if (!recorded.empty()) std::cerr << "amber-horizon: recorded " << recorded << "\n";
  Report(errors);
  return errors.empty() ? code : (code != 0 ? code : 1);
}
