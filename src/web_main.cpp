// amber-horizon in a web page: the demo on the emulated PC, its front-end the
// page (platform/host/web). The page (web/page.js) starts the run with
// amber_run, which returns (to an asynchronous call) when the run is over;
// while the run is suspended the page steers it and reads its picture
// through the other functions below.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run_demo.h"
#include "in_page_programs.h"
#include "platform/emulated_pc.h"
#include "platform/host/web/emscripten_page_link.h"
#include "platform/host/web/page_options.h"
#include "platform/host/web/web_front_end.h"
#include "platform/runtime/program.h"

namespace {

// The run in progress, for the page's calls while it is suspended.
amber::machine::Machine* gMachine = nullptr;
amber::host::WebFrontEnd* gWeb = nullptr;
constexpr std::size_t kKeyCodeSize = 32;
char gKeyCode[kKeyCodeSize];
// Where the last run ended, in virtual ms.
double gEndedAtMs = 0;

double ToMillis(amber::machine::Nanos t) {
  return static_cast<double>(t) / static_cast<double>(amber::machine::kNanosPerMilli);
}

amber::machine::Nanos MillisToNanos(double ms) {
  return static_cast<amber::machine::Nanos>(ms * static_cast<double>(amber::machine::kNanosPerMilli));
}

}  // namespace

extern "C" {

// Runs the demo with the options of the page's query string, paced to the
// page's clock, or (freeToMs >= 0) free up to that virtual time and held
// there. Returns the program's exit code. Problems with the query are
// written to standard error, which the page shows.
EMSCRIPTEN_KEEPALIVE int amber_run(const char* query, double freeToMs) {
  std::vector<std::string> problems;
  const amber::host::PageOptions options = amber::host::ReadPageOptions(query, amber::DemoSteps(), problems);
  for (const std::string& p : problems) std::fprintf(stderr, "amber-horizon: %s\n", p.c_str());

  amber::machine::MachineConfig config;
  config.oplCore = options.core;
  if (options.seed) config.timeOfDaySeconds = static_cast<double>(((*options.seed % 86400) + 86400) % 86400);

  amber::EmulatedPc pc(config);
  amber::machine::Machine& machine = pc.machine();
  pc.runtime().setStepRange({options.firstStep, options.lastStep});
  if (options.firstStep > 1) machine.setPresenting(false);
  // The whole demo: the credits stay to be read, as in the window, five
  // seconds and then until a key (ten seconds at most).
  if (options.lastStep >= amber::FindDemoStep("CreditsScreen")) {
    constexpr amber::machine::Nanos kSecond = amber::machine::kNanosPerSecond;
    pc.runtime().setLastScreenHold({5 * kSecond, 10 * kSecond});
  }
  // The run directory of the page's own file system: the demo's data file is
  // there already; the interpreter and the viewer are the page's own.
  std::string why;
  if (!amber::InstallInPagePrograms(pc.runtime(), "/", &why))
    std::fprintf(stderr, "amber-horizon: no interlude viewer: %s\n", why.c_str());
  setenv("COMSPEC", "/COMMAND", 1);

  amber::host::EmscriptenPageLink link;
  amber::host::WebFrontEnd web(link, {.sound = options.sound});
  if (freeToMs >= 0)
    web.runFreeTo(MillisToNanos(freeToMs));
  else
    web.playPaced();

  gMachine = &machine;
  gWeb = &web;
  machine.setFrontEnd(&web);
  const int code = amber::runtime::RunProgram([] {
    amber::StartUpSoundModules();
    amber::RunDemo();
  });
  machine.setFrontEnd(nullptr);
  gEndedAtMs = ToMillis(machine.now());
  gMachine = nullptr;
  gWeb = nullptr;
  return code;
}

EMSCRIPTEN_KEEPALIVE void amber_run_free_to(double ms) {
  if (gWeb) gWeb->runFreeTo(MillisToNanos(ms));
}

EMSCRIPTEN_KEEPALIVE void amber_play_paced() {
  if (gWeb) gWeb->playPaced();
}

// A key pressed in the page: its KeyboardEvent.code is written into the
// buffer that amber_key_code_buffer points at (ASCII, NUL-terminated; longer
// codes are cut, and then name no key), then amber_key_down is called with
// the modifier bits: 1 Shift, 2 Ctrl, 4 Alt, 8 Caps Lock, 16 Num Lock.
// Returns 1 when the key was the PC's. (The code comes in memory of our own,
// not as an argument of the page's ccall: ccall, called while the run is
// suspended, would take the run's completion for its own.)
EMSCRIPTEN_KEEPALIVE char* amber_key_code_buffer() { return gKeyCode; }

EMSCRIPTEN_KEEPALIVE int amber_key_down(int modifiers) {
  gKeyCode[kKeyCodeSize - 1] = '\0';
  if (!gWeb || !gMachine) return 0;
  amber::host::PcModifiers m;
  m.shift = (modifiers & 1) != 0;
  m.ctrl = (modifiers & 2) != 0;
  m.alt = (modifiers & 4) != 0;
  m.capsLock = (modifiers & 8) != 0;
  m.numLock = (modifiers & 16) != 0;
  return gWeb->keyDown(*gMachine, gKeyCode, m) ? 1 : 0;
}

// The refresh on display: its RGBA pixels, size, count and virtual time.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* amber_shown_rgba() {
  return gWeb && gWeb->hasShown() ? gWeb->shownRgba().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int amber_shown_width() { return gWeb && gWeb->hasShown() ? gWeb->shown().width : 0; }
EMSCRIPTEN_KEEPALIVE int amber_shown_height() { return gWeb && gWeb->hasShown() ? gWeb->shown().height : 0; }
EMSCRIPTEN_KEEPALIVE double amber_shown_count() {
  return gWeb ? static_cast<double>(gWeb->shownCount()) : 0.0;
}
EMSCRIPTEN_KEEPALIVE double amber_shown_time_ms() { return gWeb ? ToMillis(gWeb->shownTime()) : 0.0; }
// The machine's virtual time now (once the run is over: where it ended), in ms.
EMSCRIPTEN_KEEPALIVE double amber_virtual_ms() { return gMachine ? ToMillis(gMachine->now()) : gEndedAtMs; }

}  // extern "C"
