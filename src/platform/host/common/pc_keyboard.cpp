/*
 * Turns a key press and the modifiers held with it into a scan code and a character. PcKeyFor
 * looks the key up in the main block, the function keys, the keypad and the cursor block in turn,
 * then in a short switch, and the first match decides. Nothing is remembered between calls, so the
 * caller passes the Shift, Ctrl, Alt and lock states each time. A character of 0 is still a real
 * entry, while nullopt means the press makes none.
 */
#include "platform/host/common/pc_keyboard.h"

#include <array>
#include <cstdint>

namespace amber::host {
namespace {

struct KeyEntry {
  HidKey key;
  std::uint8_t scan;
  // For letters this must be the lower-case form: IsLetter tests it, and both Ctrl and Caps Lock
  // handling depend on that.
  char plain;    // unshifted character (0: none)
  char shifted;  // with Shift (0: none)
};

// The main block, row by row as on the keyboard.
constexpr std::array<KeyEntry, 53> kMainKeys{{
    {HidKey::Escape, 0x01, 27, 27},
    {HidKey::Digit1, 0x02, '1', '!'},
    {HidKey::Digit1 + 1, 0x03, '2', '@'},
    {HidKey::Digit1 + 2, 0x04, '3', '#'},
    {HidKey::Digit1 + 3, 0x05, '4', '$'},
    {HidKey::Digit1 + 4, 0x06, '5', '%'},
    {HidKey::Digit1 + 5, 0x07, '6', '^'},
    {HidKey::Digit1 + 6, 0x08, '7', '&'},
    {HidKey::Digit1 + 7, 0x09, '8', '*'},
    {HidKey::Digit1 + 8, 0x0A, '9', '('},
    {HidKey::Digit0, 0x0B, '0', ')'},
    {HidKey::Minus, 0x0C, '-', '_'},
    {HidKey::Equals, 0x0D, '=', '+'},
    {HidKey::Backspace, 0x0E, 8, 8},
    {HidKey::Tab, 0x0F, 9, 0},
    {HidKey::A + ('q' - 'a'), 0x10, 'q', 'Q'},
    {HidKey::A + ('w' - 'a'), 0x11, 'w', 'W'},
    {HidKey::A + ('e' - 'a'), 0x12, 'e', 'E'},
    {HidKey::A + ('r' - 'a'), 0x13, 'r', 'R'},
    {HidKey::A + ('t' - 'a'), 0x14, 't', 'T'},
    {HidKey::A + ('y' - 'a'), 0x15, 'y', 'Y'},
    {HidKey::A + ('u' - 'a'), 0x16, 'u', 'U'},
    {HidKey::A + ('i' - 'a'), 0x17, 'i', 'I'},
    {HidKey::A + ('o' - 'a'), 0x18, 'o', 'O'},
    {HidKey::A + ('p' - 'a'), 0x19, 'p', 'P'},
    {HidKey::LeftBracket, 0x1A, '[', '{'},
    {HidKey::RightBracket, 0x1B, ']', '}'},
    {HidKey::Return, 0x1C, 13, 13},
    {HidKey::A, 0x1E, 'a', 'A'},
    {HidKey::A + ('s' - 'a'), 0x1F, 's', 'S'},
    {HidKey::A + ('d' - 'a'), 0x20, 'd', 'D'},
    {HidKey::A + ('f' - 'a'), 0x21, 'f', 'F'},
    {HidKey::A + ('g' - 'a'), 0x22, 'g', 'G'},
    {HidKey::A + ('h' - 'a'), 0x23, 'h', 'H'},
    {HidKey::A + ('j' - 'a'), 0x24, 'j', 'J'},
    {HidKey::A + ('k' - 'a'), 0x25, 'k', 'K'},
    {HidKey::A + ('l' - 'a'), 0x26, 'l', 'L'},
    {HidKey::Semicolon, 0x27, ';', ':'},
    {HidKey::Apostrophe, 0x28, '\'', '"'},
    {HidKey::Grave, 0x29, '`', '~'},
    {HidKey::Backslash, 0x2B, '\\', '|'},
    {HidKey::Z, 0x2C, 'z', 'Z'},
    {HidKey::A + ('x' - 'a'), 0x2D, 'x', 'X'},
    {HidKey::A + ('c' - 'a'), 0x2E, 'c', 'C'},
    {HidKey::A + ('v' - 'a'), 0x2F, 'v', 'V'},
    {HidKey::A + ('b' - 'a'), 0x30, 'b', 'B'},
    {HidKey::A + ('n' - 'a'), 0x31, 'n', 'N'},
    {HidKey::A + ('m' - 'a'), 0x32, 'm', 'M'},
    {HidKey::Comma, 0x33, ',', '<'},
    {HidKey::Period, 0x34, '.', '>'},
    {HidKey::Slash, 0x35, '/', '?'},
    {HidKey::Space, 0x39, ' ', ' '},
    {HidKey::NonUsBackslash, 0x56, '\\', '|'},
}};

// Keypad keys: with Num Lock the digit, without it the grey key's meaning.
struct PadEntry {
  HidKey key;
  std::uint8_t scan;
  char digit;
};
constexpr std::array<PadEntry, 11> kPadKeys{{
    {HidKey::Pad1 + 6, 0x47, '7'},
    {HidKey::Pad1 + 7, 0x48, '8'},
    {HidKey::Pad1 + 8, 0x49, '9'},
    {HidKey::Pad1 + 3, 0x4B, '4'},
    {HidKey::Pad1 + 4, 0x4C, '5'},
    {HidKey::Pad1 + 5, 0x4D, '6'},
    {HidKey::Pad1, 0x4F, '1'},
    {HidKey::Pad1 + 1, 0x50, '2'},
    {HidKey::Pad1 + 2, 0x51, '3'},
    {HidKey::Pad0, 0x52, '0'},
    {HidKey::PadPeriod, 0x53, '.'},
}};

// Keys without a character of their own: the cursor block and the grey keys.
struct SpecialEntry {
  // These scan codes repeat those of kPadKeys, so Home and keypad 7 without Num Lock both give
  // 0x47 with character 0.
  HidKey key;
  std::uint8_t scan;
};
constexpr std::array<SpecialEntry, 10> kSpecialKeys{{
    {HidKey::Home, 0x47},
    {HidKey::Up, 0x48},
    {HidKey::PageUp, 0x49},
    {HidKey::Left, 0x4B},
    {HidKey::Right, 0x4D},
    {HidKey::End, 0x4F},
    {HidKey::Down, 0x50},
    {HidKey::PageDown, 0x51},
    {HidKey::Insert, 0x52},
    {HidKey::Delete, 0x53},
}};

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// Alt is tested before Ctrl, and Ctrl before Shift, so Ctrl+Alt+A counts as Alt+A and gives 0x1E
// with character 0.
std::optional<machine::Key> MainKey(const KeyEntry& k, PcModifiers mod) {
  if (mod.alt) return machine::Key{k.scan, 0};
  if (mod.ctrl) {
    // Letters become control codes 1 to 26: Ctrl+C is 'c' - 'a' + 1 = 3, with its scan code 0x2E
    // kept.
    if (IsLetter(k.plain)) return machine::Key{k.scan, U8(k.plain - 'a' + 1)};
    switch (k.key) {
      case HidKey::Return: return machine::Key{k.scan, 10};
      case HidKey::Backspace: return machine::Key{k.scan, 127};
      case HidKey::Escape:
      case HidKey::LeftBracket: return machine::Key{k.scan, 27};
      case HidKey::Backslash: return machine::Key{k.scan, 28};
      case HidKey::RightBracket: return machine::Key{k.scan, 29};
      case HidKey::Minus: return machine::Key{k.scan, 31};
      case HidKey::Space: return machine::Key{k.scan, ' '};
      default:
        if (k.key == HidKey::Digit1 + 1) return machine::Key{0x03, 0};  // Ctrl-2: NUL
        // Other Ctrl combinations, such as Ctrl+1 or Ctrl+Tab, make no entry at all rather than
        // one with character 0.
        return std::nullopt;
    }
  }
  // Caps Lock inverts Shift for letters alone: with both on, A gives 'a', but the 1 key still
  // gives '!'.
  bool upper = mod.shift;
  if (IsLetter(k.plain) && mod.capsLock) upper = !upper;
  const char c = upper ? k.shifted : k.plain;
  return machine::Key{k.scan, U8(c)};
}

// The index counts from F1 = 0 to F12 = 11. The character is always 0, so the modifiers show only
// in the scan code, with Alt going before Ctrl and Ctrl before Shift.
std::optional<machine::Key> FunctionKey(int index, PcModifiers mod) {
  // F1..F10 are 0x3B..0x44; F11 and F12 sit at 0x57/0x58 (and 0x85.. with modifiers).
  if (index < 10) {
    int base = 0x3B;
    if (mod.alt)
      base = 0x68;
    else if (mod.ctrl)
      base = 0x5E;
    else if (mod.shift)
      base = 0x54;
    // Each modifier has its own run of ten codes: Alt+F3 is 0x68 + 2 = 0x6A, Shift+F3 is 0x54 + 2
    // = 0x56.
    return machine::Key{U8(base + index), 0};
  }
  // F11 and F12 have index 10 and 11, so taking 10 off leaves 0 or 1: Alt+F12 is 0x8B + 1 = 0x8C.
  if (mod.alt) return machine::Key{U8(0x8B + index - 10), 0};
  if (mod.ctrl) return machine::Key{U8(0x89 + index - 10), 0};
  if (mod.shift) return machine::Key{U8(0x87 + index - 10), 0};
  return machine::Key{U8(0x57 + index - 10), 0};
}

}  // namespace

std::optional<machine::Key> PcKeyFor(HidKey key, PcModifiers mod) {
  for (const auto& k : kMainKeys)
    if (k.key == key) return MainKey(k, mod);

  // Relies on F1 to F12 being consecutive in HidKey (58 to 69), which keeps the index within 0 to
  // 11.
  if (key >= HidKey::F1 && key <= HidKey::F12) return FunctionKey(key - HidKey::F1, mod);

  for (const auto& k : kPadKeys) {
    if (k.key != key) continue;
    // Shift inverts Num Lock on the keypad, as the BIOS does.
    if (mod.numLock != mod.shift && !mod.ctrl && !mod.alt) return machine::Key{k.scan, U8(k.digit)};
    // Num Lock and Shift both on or both off, or Ctrl or Alt held, leave the scan code alone:
    // keypad 5 then gives 0x4C with character 0.
    return machine::Key{k.scan, 0};
  }
  for (const auto& k : kSpecialKeys)
    if (k.key == key) return machine::Key{k.scan, 0};

  switch (key) {
    // Shares the main Return key's scan code and its characters, 13 or with Ctrl 10, but Alt does
    // not clear the character here.
    case HidKey::PadEnter: return machine::Key{0x1C, U8(mod.ctrl ? 10 : 13)};
    case HidKey::PadDivide: return machine::Key{0x35, '/'};
    case HidKey::PadMultiply: return machine::Key{0x37, '*'};
    case HidKey::PadMinus: return machine::Key{0x4A, '-'};
    case HidKey::PadPlus: return machine::Key{0x4E, '+'};
    default: return std::nullopt;
  }
}

}  // namespace amber::host
