#pragma once

namespace amber {

// Brings up the graphics library with the linked-in driver and fonts, asking
// for a driver directory while the driver file cannot be found. Installs
// GraphExitHandler first. Returns only with graphics running.
void StartGraphics();

// Closes the graphics system at the end of the program; called by the
// runtime's end-of-program sequence, never directly.
void GraphExitHandler();
// The exit procedure StartGraphics found in place, as before any run.
void ForgetSavedExitHandler();

}  // namespace amber
