/*
 * Turns lines of standard input into key presses, keeping in pendingInput_ what the keyboard
 * buffer refuses until the next call.
 */
#include "platform/host/common/stdin_keyboard.h"

#include <cstdint>
#include <iostream>

namespace amber::host {

bool StdinKeyboard::awaitInput(machine::Machine& machine) {
  if (pendingInput_.empty()) {
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    // getline drops the newline, so the '\r' stands in for Enter, even on an empty line.
    pendingInput_ = line + '\r';
  }
  std::size_t fed = 0;
  while (fed < pendingInput_.size()) {
    const auto ch = static_cast<std::uint8_t>(pendingInput_[fed]);
    if (!machine.keyboard().push({static_cast<std::uint8_t>(ch == '\r' ? 0x1C : 0), ch})) break;
    ++fed;
  }
  pendingInput_.erase(0, fed);
  return true;
}

}  // namespace amber::host
