#pragma once
// Keys of the browser's keyboard events (KeyboardEvent.code, which names the
// key's place, not its character) in the common layout's terms.
#include <optional>
#include <string_view>

#include "platform/host/common/pc_keyboard.h"

namespace amber::host {

// The HID usage of a KeyboardEvent.code ("KeyA", "Digit1", "Numpad7",
// "ArrowUp", ...); nothing for a code the PC keyboard has no key for.
std::optional<HidKey> HidKeyOfDomCode(std::string_view code);

}  // namespace amber::host
