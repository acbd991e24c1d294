#pragma once
// Keys of the browser's keyboard events (KeyboardEvent.code, which names the
// key's place, not its character) in the common layout's terms.
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/common/key_decision.h"
#include "platform/host/common/pc_keyboard.h"

namespace amber::host {

// The HID usage of a KeyboardEvent.code ("KeyA", "Digit1", "Numpad7",
// "ArrowUp", ...); nothing for a code the PC keyboard has no key for.
std::optional<HidKey> HidKeyOfDomCode(std::string_view code);

// The modifiers of a keyboard event as page.js packs them: Shift 1, Ctrl 2,
// Alt 4, Caps Lock 8, Num Lock 16, Meta 32.
KeyModifiers ModifiersOfDomBits(int bits);

// The KeyboardEvent.code of every key the page keeps from the browser when no
// Ctrl, Alt or Meta is held (every key the PC or the player takes: Space
// must not scroll the page, nor Backspace go back), separated by spaces, for
// page.js to call preventDefault on. F11, F12 and Tab are not among them.
std::string DomCodesKeptFromBrowser();

}  // namespace amber::host
