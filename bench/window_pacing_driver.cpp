// Stand-in for amber-horizon's window mode while the program has none: the
// demo on the emulated PC in the SDL window, up to a given step, with a trace.
// Built and used by window_pacing.sh only when the program shows no window.
//
//   window_pacing_driver TRACE_FILE LAST_STEP [--no-sound]
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/run_demo.h"
#include "platform/emulated_pc.h"
#include "platform/host/window/window_front_end.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime_state.h"

namespace {
void OnSignal(int) { amber::host::WindowFrontEnd::RequestStop(); }
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TRACE_FILE LAST_STEP [--no-sound]\n", argv[0]);
    return 2;
  }
  const bool sound = !(argc > 3 && std::strcmp(argv[3], "--no-sound") == 0);
  amber::machine::MachineConfig config;
  config.timeOfDaySeconds = 1000.0;
  amber::EmulatedPc pc(config);
  auto& machine = pc.machine();
  machine.trace().openFile(argv[1]);
  amber::runtime::Runtime::StepRange range;
  range.from = 1;
  range.to = amber::FindDemoStep(argv[2]);
  if (range.to == 0) {
    std::fprintf(stderr, "no step %s\n", argv[2]);
    return 2;
  }
  pc.runtime().setStepRange(range);

  amber::host::WindowOptions options;
  options.sound = sound;
  amber::host::WindowFrontEnd window(options);
  std::string error;
  if (!window.open(&error)) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  machine.setFrontEnd(&window);
  const int code = amber::runtime::RunProgram([] {
    amber::StartUpSoundModules();
    amber::RunDemo();
  });
  machine.setFrontEnd(nullptr);
  const auto& s = window.stats();
  std::fprintf(stderr, "presented %llu redrawn %llu dropped %llu reanchors %d sound %s\n",
               static_cast<unsigned long long>(s.presented), static_cast<unsigned long long>(s.redrawn),
               static_cast<unsigned long long>(s.dropped), s.reanchors, window.soundActive() ? "on" : "off");
  return code;
}
