#pragma once
#include <span>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace amber {

// The program: the processor check, graphics start-up, every scene once in
// its fixed order, and the end with exit code 0. Does not return.
[[noreturn]] void RunDemo();

// The program's start-up before RunDemo: the sound modules' start-up steps.
void StartUpSoundModules();

// The steps of the sequence, for the host's --from/--to and progress.
std::span<const ProgramStep> DemoSteps();
int DemoStepCount();
const char* DemoStepName(int number);  // 1-based
// The number of the first step called `name` (or given by its number); 0 if none.
int FindDemoStep(std::string_view nameOrNumber);

}  // namespace amber
