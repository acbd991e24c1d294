// amber-horizon: the demo on an emulated PC, in a window or headless. This
// file only chooses the front-ends; the session owns the run.
#include <iostream>
#include <memory>

#include "command_line.h"
#include "driver/run_demo.h"
#include "platform/host/common/process_setup.h"
#include "platform/host/common/stdin_keyboard.h"
#include "platform/host/outputs/file_output_maker.h"
#include "platform/host/window/window_front_end.h"
#include "session/session.h"

namespace {

// The command line's options in the session's terms.
amber::session::Options SessionOptions(const amber::Options& o) {
  amber::session::Options s;
  s.headless = o.headless;
  s.seed = o.seed;
  s.outputs = o.outputs;
  s.speed = o.speed;
  if (!o.fromStep.empty()) s.from.step = o.firstStep;
  if (!o.toStep.empty()) s.to.step = o.lastStep;
  s.scale = o.scale;
  s.fullscreen = o.fullscreen;
  s.sound = o.sound;
  s.oplCore = o.oplCore == "mame" ? amber::machine::OplChip::Core::Mame : amber::machine::OplChip::Core::Nuked;
  s.quiet = o.quiet;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  amber::host::SetUpProcess();
  amber::Options parsed;
  if (const auto exitCode = amber::ParseCommandLine(argc, argv, parsed)) return *exitCode;
  const amber::session::Options options = SessionOptions(parsed);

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
      std::cerr << "amber-horizon: no display (" << why << "); `--headless --record FILE` renders the demo instead\n";
      window.reset();
      displayPresent = false;
    } else if (options.scale > 0 && window->scale() != options.scale) {
      std::cerr << "amber-horizon: a window of --scale " << options.scale << " does not fit the screen; it opens at "
                << window->scale() << "\n";
    }
  }

  // Typed input comes from the window when there is one, else from stdin.
  amber::host::StdinKeyboard stdinKeyboard;
  amber::host::FileOutputMaker files;
  amber::session::Ports ports;
  ports.display = window.get();
  ports.keyboard = &stdinKeyboard;
  ports.outputs = &files;
  ports.displayPresent = displayPresent;
  ports.lastScreenWaitsForKey = window != nullptr;
  amber::session::Session session(options, ports);
  return session.run();
}
