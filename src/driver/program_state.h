#pragma once
namespace amber {

// Puts the program's own variables (the scenes' counters and tables, the
// sound card's settings, the saved exit procedure) back as they are when the
// program is loaded, so that a second run in the same process starts as the
// first did.
void ResetProgramState();

}  // namespace amber
