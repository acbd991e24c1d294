// amber-horizon in a web page: the demo on the emulated PC, its front-end the
// page (platform/host/web). The page (web/page.js) starts a player with
// amber_run, which returns (to an asynchronous call) when the program has
// come to its end; seeks and jumps happen inside it. While the run is
// suspended the page steers the player and reads its picture through the
// other functions below. This file only chooses the front-end; the session
// owns the run.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "in_page_programs.h"
#include "platform/host/common/key_decision.h"
#include "platform/host/common/say.h"
#include "platform/host/web/dom_keys.h"
#include "platform/host/web/emscripten_page_link.h"
#include "platform/host/web/web_front_end.h"
#include "session/player_json.h"
#include "session/query_options.h"
#include "session/session.h"

namespace {

// The player in progress, for the page's calls while it is suspended.
amber::session::Session* gSession = nullptr;
amber::machine::Machine* gMachine = nullptr;
amber::host::WebFrontEnd* gWeb = nullptr;
constexpr std::size_t kKeyCodeSize = 32;
char gKeyCode[kKeyCodeSize];
// Where the last run ended, in virtual ms.
double gEndedAtMs = 0;
// The text the last call that returns JSON handed out (valid until the next).
std::string gJson;

amber::machine::Nanos MillisToNanos(double ms) {
  return static_cast<amber::machine::Nanos>(ms * static_cast<double>(amber::machine::kNanosPerMilli));
}

const char* Json(std::string text) {
  gJson = std::move(text);
  return gJson.c_str();
}

const char* Refusal(const amber::host::PlayerRefusal& why) { return Json(amber::session::JsonString(why)); }

}  // namespace

extern "C" {

// What the page's address asks, checked before the player starts: the
// option table's refusals (said as the command line says them) and the
// names it does not know, as JSON:
// {"problems":[...],"notes":[...],"autostart":b,"sound":b,"integer":b}.
EMSCRIPTEN_KEEPALIVE const char* amber_check_options(const char* query) {
  const amber::session::QueryOptions read = amber::session::ReadQueryOptions(query);
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  return Json("{\"problems\":" + amber::session::JsonStrings(read.refusals) +
              ",\"notes\":" + amber::session::JsonStrings(read.notes) + ",\"autostart\":" +
              flag(read.options.autostart) + ",\"sound\":" + flag(read.options.sound) +
              ",\"integer\":" + flag(read.options.integerScale) + "}");
}

// Plays the demo with the options of the page's query string, paced to the
// page's clock, or (freeToMs >= 0) free up to that virtual time and held
// there. Returns the program's exit code once it has come to its end; the
// page may then call it again (Replay). Problems with the query are written
// to standard error, which the page shows.
EMSCRIPTEN_KEEPALIVE int amber_run(const char* query, double freeToMs) {
  const amber::session::QueryOptions read = amber::session::ReadQueryOptions(query);
  for (const std::string& p : read.refusals) amber::host::Say(p);

  // The run directory of the page's own file system: the demo's data file is
  // there already; the interpreter and the viewer are the page's own.
  setenv("COMSPEC", "/COMMAND", 1);
  amber::host::EmscriptenPageLink link;
  amber::host::WebFrontEnd web(link, {.sound = read.options.sound});
  if (freeToMs >= 0)
    web.runFreeTo(MillisToNanos(freeToMs));
  else
    web.playPaced();

  amber::session::Ports ports;
  ports.display = &web;
  ports.lastScreenWaitsForKey = true;
  ports.preparePc = [](amber::EmulatedPc& pc) {
    std::string why;
    if (!amber::InstallInPagePrograms(pc.runtime(), "/", &why))
      amber::host::Say("no interlude viewer: " + why);
  };
  ports.machineChanged = [](amber::machine::Machine* m) {
    if (m == nullptr && gMachine != nullptr) gEndedAtMs = amber::machine::ToMillis(gMachine->now());
    gMachine = m;
  };
  amber::session::Session session(read.options, ports);
  web.setPlayer(&session);
  gSession = &session;
  gWeb = &web;
  const int code = session.run();
  gSession = nullptr;
  gWeb = nullptr;
  gMachine = nullptr;
  return code;
}

EMSCRIPTEN_KEEPALIVE void amber_run_free_to(double ms) {
  if (gWeb) gWeb->runFreeTo(MillisToNanos(ms));
}

EMSCRIPTEN_KEEPALIVE void amber_play_paced() {
  if (gWeb) gWeb->playPaced();
}

// --- The player -----------------------------------------------------------------
// Each returns a JSON string: "" when done, else why not, in words. After
// any of them the page wakes a run it holds, so that it looks again.

EMSCRIPTEN_KEEPALIVE const char* amber_player_state() {
  if (!gSession) return Json("null");
  return Json(amber::session::PlayerStateJson(gSession->timeline(), gSession->seed(), gSession->ended()));
}
EMSCRIPTEN_KEEPALIVE const char* amber_player_pause(int paused) {
  if (gSession) gSession->setPaused(paused != 0);
  return Refusal({});
}
EMSCRIPTEN_KEEPALIVE const char* amber_player_seek_ms(double ms) {
  return Refusal(gSession ? gSession->seekTo(MillisToNanos(ms)) : "");
}
EMSCRIPTEN_KEEPALIVE const char* amber_player_seek_by_ms(double ms) {
  return Refusal(gSession ? gSession->seekBy(MillisToNanos(ms)) : "");
}
EMSCRIPTEN_KEEPALIVE const char* amber_player_jump_step(int number) {
  return Refusal(gSession ? gSession->jumpToStep(number) : "");
}
EMSCRIPTEN_KEEPALIVE const char* amber_player_jump_steps(int delta) {
  return Refusal(gSession ? gSession->jumpSteps(delta) : "");
}
EMSCRIPTEN_KEEPALIVE const char* amber_player_frame(int direction) {
  return Refusal(gSession ? gSession->stepRefresh(direction) : "");
}
// Gives the run up without another to follow (the page is about to start
// afresh with other options): its way out runs unseen and amber_run returns.
EMSCRIPTEN_KEEPALIVE const char* amber_player_stop() {
  if (gSession) gSession->abandon();
  return Refusal({});
}
EMSCRIPTEN_KEEPALIVE const char* amber_player_mute(int muted) {
  if (gSession) gSession->setMuted(muted != 0);
  return Refusal({});
}

// --- Keys -------------------------------------------------------------------------
// A key pressed in the page: its KeyboardEvent.code is written into the
// buffer that amber_key_code_buffer points at (ASCII, NUL-terminated; longer
// codes are cut, and then name no key), then amber_key_down is called with
// the modifier bits: 1 Shift, 2 Ctrl, 4 Alt, 8 Caps Lock, 16 Num Lock, 32 Meta.
// Returns 0 when the key is not the program's (the browser may act on it),
// 1 when it went to the PC, 2 when it was a player key and was carried out,
// 3 when it asks for the key list and 4 for fullscreen (the page's to do),
// 5 when it went to the PC and the browser may act on it too (Ctrl+R).
// (The code comes in memory of our own, not as an argument of the page's
// ccall: ccall, called while the run is suspended, would take the run's
// completion for its own.)
EMSCRIPTEN_KEEPALIVE char* amber_key_code_buffer() { return gKeyCode; }

EMSCRIPTEN_KEEPALIVE int amber_key_down(int modifiers) {
  gKeyCode[kKeyCodeSize - 1] = '\0';
  if (!gWeb || !gMachine) return 0;
  return gWeb->keyDown(*gMachine, gKeyCode, amber::host::ModifiersOfDomBits(modifiers));
}

// The KeyboardEvent.code values the page keeps from the browser while the
// picture has focus, as a JSON array.
EMSCRIPTEN_KEEPALIVE const char* amber_kept_keys() {
  return Json(amber::session::JsonStrings(amber::host::WebFrontEnd::KeptKeys()));
}

// --- The picture ----------------------------------------------------------------
// The refresh on display: its RGBA pixels, size, count and virtual time;
// amber_shown_picture changes only when the picture does.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* amber_shown_rgba() {
  return gWeb && gWeb->hasShown() ? gWeb->shownRgba().data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE int amber_shown_width() { return gWeb && gWeb->hasShown() ? gWeb->shown().width : 0; }
EMSCRIPTEN_KEEPALIVE int amber_shown_height() { return gWeb && gWeb->hasShown() ? gWeb->shown().height : 0; }
EMSCRIPTEN_KEEPALIVE double amber_shown_count() {
  return gWeb ? static_cast<double>(gWeb->shownCount()) : 0.0;
}
EMSCRIPTEN_KEEPALIVE double amber_shown_picture() {
  return gWeb ? static_cast<double>(gWeb->shownPicture()) : 0.0;
}
EMSCRIPTEN_KEEPALIVE double amber_shown_time_ms() { return gWeb ? amber::machine::ToMillis(gWeb->shownTime()) : 0.0; }
// The machine's virtual time now (once the run is over: where it ended), in ms.
EMSCRIPTEN_KEEPALIVE double amber_virtual_ms() { return gMachine ? amber::machine::ToMillis(gMachine->now()) : gEndedAtMs; }

}  // extern "C"
