#pragma once
#include <SDL.h>

#include <optional>

#include "platform/host/common/key_decision.h"
#include "platform/host/common/pc_keyboard.h"
#include "platform/machine/keyboard.h"

namespace amber::host {

// An SDL key event in the terms every front-end decides keys in (see
// host/common/key_decision.h): the key's place and the modifiers held.
HidKey HidKeyOf(SDL_Scancode scancode);
KeyModifiers ModifiersOf(Uint16 modifiers);

// The BIOS keyboard-buffer entry a PC with a US layout makes for a key press:
// its set-1 scan code and ASCII character (0 for keys without one). Keys that
// put nothing in the buffer (Shift, Ctrl, Alt, the lock keys, Pause) and keys
// the PC keyboard did not have give nothing.
std::optional<machine::Key> TranslateKey(SDL_Scancode scancode, Uint16 modifiers);

}  // namespace amber::host
