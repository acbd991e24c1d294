#pragma once
#include <SDL.h>

#include <optional>

#include "platform/machine/keyboard.h"

namespace amber::host {

// What a key press means to the host rather than to the emulated PC.
enum class HostKey {
  None,              // an ordinary key: it goes to the PC's keyboard buffer
  ToggleFullscreen,  // F11, Alt+Enter
  Screenshot,        // F12
  Break,             // Ctrl-Break, Ctrl-C
};

HostKey ClassifyHostKey(SDL_Scancode scancode, Uint16 modifiers);

// The BIOS keyboard-buffer entry a PC with a US layout makes for a key press:
// its set-1 scan code and ASCII character (0 for keys without one). Keys that
// put nothing in the buffer (Shift, Ctrl, Alt, the lock keys, Pause) and keys
// the PC keyboard did not have give nothing.
std::optional<machine::Key> TranslateKey(SDL_Scancode scancode, Uint16 modifiers);

}  // namespace amber::host
