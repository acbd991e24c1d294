#pragma once
// ALSA's library writes its complaints straight to standard error: on a
// machine with no sound card, opening the default device prints eight lines
// ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'", ...) before
// SDL says in its own words that the device could not be opened. The program
// says that once, in one line of its own, so ALSA's complaints are taken
// from it: the one that gives the reason best is kept, the rest are dropped.
//
// libasound is found at run time (it is the library SDL loads for its ALSA
// driver, and one process has one copy of it), so the program does not link
// against it; where it is not installed there is nothing to quiet.
#include <string>

namespace amber::host {

// Hands ALSA's complaints to us from now on. Call before SDL's audio starts;
// calling again does nothing more.
void QuietAlsa();

// ALSA's newest complaint about opening a device since QuietAlsa or the last
// call ("Unknown PCM default", without ALSA's file and line), else its newest
// of any kind ("Cannot get card index for X"), or empty; forgets them.
std::string TakeAlsaComplaint();

// The line that says there is no sound: why (SDL's reason, or a plain one
// when it gave none) and ALSA's complaint, if it made one.
std::string NoSoundMessage(const std::string& why);

}  // namespace amber::host
