#pragma once
// The two plain text screens of the demo: the message after the star field
// and the credits at the very end.

namespace amber {

// Nine rows of text in 80x25 text mode, held for 12 seconds, then cleared.
// Entered in 640x480x16, returns in text mode 3 with a blank screen.
void FirstTextScreen();

// Clears the graphics screen, switches to text mode 3 and writes the credits.
// Returns at once; the credits are the program's last output.
void CreditsScreen();

}  // namespace amber
