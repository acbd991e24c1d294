#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace amber::runtime {

// Thrown by Halt: unwinds the program to the end-of-program sequence.
struct ProgramExit {
  std::int16_t code;
  // A run-time error's line, written once the exit chain has run.
  std::string message;
};

// Runs `body` as the program on the current emulated PC: the runtime's
// start-up (console, break handling) and the initialisation of the units
// linked in (the graphics library's), then the body, then the end-of-program sequence (the exit-handler chain).
// Returns the program's exit code: the body's Halt code, 0 if it returns,
// 255 for the break key or a host termination request.
int RunProgram(const std::function<void()>& body);

}  // namespace amber::runtime
