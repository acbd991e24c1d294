#include "platform/runtime/program.h"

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
  RunExitChain(rt, code);
  if (!message.empty()) {
    try {
      rt.writeLine(message);
    } catch (const ProgramExit&) {
    }
  }
  code &= 0xFF;
  m.traceEvent("exit", {{"code", code}});
  if (m.frontEnd()) m.frontEnd()->finish(m);
  m.trace().flush();
  return code;
}

}  // namespace amber::runtime
