#pragma once

namespace amber {

// Returns only on an 80286 or later; otherwise clears the screen, says so and
// ends the program with exit code 1.
void RequireCpu286();

// The processor test itself: true when the flags register holds bits 12-15 at
// 1 after they were cleared (8086, 8088, 80186, 80188).
using ProcessorProbe = bool (*)();
bool FlagsTestSaysPre286();
// Replaces the probe (tests); nullptr puts the real flags test back.
void SetProcessorProbe(ProcessorProbe probe);

}  // namespace amber
