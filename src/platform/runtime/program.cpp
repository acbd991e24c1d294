#include "platform/runtime/program.h"

#include "platform/runtime/passing_time.h"
#include "platform/runtime/runtime_state.h"

namespace amber {

using runtime::CurrentRuntime;

ExitProcedure GetExitProc() { return CurrentRuntime().exitProc(); }
void SetExitProc(ExitProcedure procedure) { CurrentRuntime().setExitProc(procedure); }

void Halt(std::int16_t exitCode) { throw runtime::ProgramExit{exitCode, {}}; }

void RunError(std::int16_t errorCode, std::string_view what) {
  throw runtime::ProgramExit{errorCode, "Runtime error " + std::to_string(errorCode) + ": " + std::string(what)};
}

}  // namespace amber

namespace amber::runtime {

namespace {

// Repeatedly takes the exit-handler pointer, clears it and calls the handler,
// until the pointer stays empty. A handler may end the program again; its code
// then stands.
void RunExitChain(Runtime& rt, int& code) {
  while (ExitProcedure handler = rt.exitProc()) {
    rt.setExitProc(nullptr);
    try {
      handler();
    } catch (const ProgramExit& e) {
      code = e.code;
    } catch (const machine::TerminationRequest&) {
      code = 255;
    }
  }
}

// After the end: the last screen stays, the machine refreshing it (in a
// window at the wall clock's pace), first for a fixed hold, then until a key
// or a stop, at most for a while more. Keys typed before this moment do not
// count. Nothing of the program runs any more: a stop ends the hold and
// nothing else.
void HoldLastScreen(Runtime& rt) {
  machine::Machine& m = rt.machine();
  const Runtime::LastScreenHold& hold = rt.lastScreenHold();
  m.keyboard().clear();
  PassVirtualTime(m, {.end = m.now() + hold.hold});
  PassVirtualTime(m, {.end = m.now() + hold.untilKey, .key = true, .breakKey = true});
}

}  // namespace

int RunProgram(const std::function<void()>& body) {
  Runtime& rt = CurrentRuntime();
  machine::Machine& m = rt.machine();
  int code = 0;
  std::string message;
  try {
    rt.startUp();
    rt.initialiseUnits();
    body();
  } catch (const ProgramExit& e) {
    code = e.code;
    message = e.message;
  } catch (const machine::TerminationRequest&) {
    code = 255;
  }
  m.beginShutdown();
  // A run given up for another: its way out runs as usual (what it put right
  // on the way out, it still puts right), but nobody sees, hears or traces it.
  const bool abandoned = m.abandonRequested();
  if (abandoned) {
    m.setFrontEnd(nullptr);
    m.setPresenting(false);
    rt.setEchoToStdout(false);
  }
  RunExitChain(rt, code);
  if (!message.empty()) {
    try {
      rt.writeLine(message);
    } catch (const ProgramExit&) {
    }
  }
  code &= 0xFF;
  if (abandoned) return code;
  m.traceEvent("exit", {{"code", code}});
  // From here the program is over: a stop now only cuts the presentation short.
  rt.noteProgramEnded(!m.terminationRequested());
  // A run that went the whole way: its last words stay to be read.
  if (code == 0 && rt.currentStep() >= rt.stepRange().to && !m.terminationRequested()) HoldLastScreen(rt);
  // Given up during the hold (a seek back from the credits): the front-ends
  // stay for the next run, unfinished.
  if (m.abandonRequested()) {
    m.setFrontEnd(nullptr);
    return code;
  }
  if (m.frontEnd()) m.frontEnd()->finish(m);
  m.trace().flush();
  return code;
}

}  // namespace amber::runtime
