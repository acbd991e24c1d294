#pragma once
// The PC's US keyboard as the BIOS saw it: which keyboard-buffer entry a key
// press makes. Keys are named by their USB HID usage (keyboard page), the
// numbering that SDL's scancodes and the browser's KeyboardEvent.code both
// follow, so that the window and the web page share one layout.
#include <optional>

#include "platform/machine/keyboard.h"

namespace amber::host {

enum class HidKey : int {
  A = 4, Z = 29,
  Digit1 = 30, Digit0 = 39,
  Return = 40, Escape = 41, Backspace = 42, Tab = 43, Space = 44,
  Minus = 45, Equals = 46, LeftBracket = 47, RightBracket = 48, Backslash = 49,
  Semicolon = 51, Apostrophe = 52, Grave = 53, Comma = 54, Period = 55, Slash = 56,
  CapsLock = 57,
  F1 = 58, F12 = 69,
  PrintScreen = 70, ScrollLock = 71, Pause = 72,
  Insert = 73, Home = 74, PageUp = 75, Delete = 76, End = 77, PageDown = 78,
  Right = 79, Left = 80, Down = 81, Up = 82,
  NumLock = 83, PadDivide = 84, PadMultiply = 85, PadMinus = 86, PadPlus = 87, PadEnter = 88,
  Pad1 = 89, Pad0 = 98, PadPeriod = 99,
  NonUsBackslash = 100,
  Cancel = 155,
};

constexpr HidKey operator+(HidKey key, int offset) { return static_cast<HidKey>(static_cast<int>(key) + offset); }
constexpr int operator-(HidKey a, HidKey b) { return static_cast<int>(a) - static_cast<int>(b); }

struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
  bool numLock = false;
};

// The BIOS keyboard-buffer entry a PC with a US layout makes for a key press:
// its set-1 scan code and ASCII character (0 for keys without one). Keys that
// put nothing in the buffer (Shift, Ctrl, Alt, the lock keys, Pause) and keys
// the PC keyboard did not have give nothing.
std::optional<machine::Key> PcKeyFor(HidKey key, PcModifiers modifiers);

}  // namespace amber::host
