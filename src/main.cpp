// amber-horizon: the demo on an emulated PC, in a window or headless. This
// file only chooses the front-ends; the session owns the run.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/host/common/key_decision.h"
#include "platform/host/common/process_setup.h"
#include "platform/host/common/say.h"
#include "platform/host/common/stdin_keyboard.h"
#include "platform/host/outputs/file_output_maker.h"
#include "platform/host/window/start_directory.h"
#include "platform/host/window/window_front_end.h"
#include "session/command_line.h"
#include "session/session.h"

namespace {

// The window's keys, for the end of --help.
std::string KeysHelp() {
  std::string text = "Keys in the window:\n";
  for (const amber::host::KeyHelpRow& row : amber::host::KeyHelp(amber::host::KeySurface::Window)) {
    std::string keys(row.keys);
    keys.resize(std::max<std::size_t>(keys.size(), 20), ' ');
    text += "  " + keys + " " + std::string(row.does) + "\n";
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  amber::host::SetUpProcess();
  amber::session::Options options;
  if (const auto exitCode = amber::session::ParseCommandLine(argc, argv, options, KeysHelp())) return *exitCode;

  // The window comes first: without a display, the adapter detection finds no
  // hardware and the demo says so.
  std::unique_ptr<amber::host::WindowFrontEnd> window;
  bool displayPresent = true;
  if (!options.headless) {
    amber::host::WindowOptions w;
    w.scale = options.scale;
    w.fullscreen = options.fullscreen;
    w.sound = options.sound;
    w.integerScale = options.integerScale;
    w.screenshotDirectory = amber::host::UserStartDirectory();
    window = std::make_unique<amber::host::WindowFrontEnd>(w);
    std::string why;
    if (!window->open(&why)) {
      amber::host::Say("no display (" + why + "); `--headless --record FILE` renders the demo instead");
      window.reset();
      displayPresent = false;
    } else if (options.scale > 0 && window->scale() != options.scale) {
      amber::host::Say("a window of --scale " + std::to_string(options.scale) + " does not fit the screen; it opens at " +
                       std::to_string(window->scale()));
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
  if (window) window->setPlayer(&session);
  return session.run();
}
