#include "platform/host/window/key_map.h"

#include <array>
#include <cstdint>

namespace amber::host {
namespace {

struct KeyEntry {
  SDL_Scancode sdl;
  std::uint8_t scan;
  char plain;    // unshifted character (0: none)
  char shifted;  // with Shift (0: none)
};

// The main block, row by row as on the keyboard.
constexpr std::array<KeyEntry, 48> kMainKeys{{
    {SDL_SCANCODE_ESCAPE, 0x01, 27, 27},
    {SDL_SCANCODE_1, 0x02, '1', '!'},
    {SDL_SCANCODE_2, 0x03, '2', '@'},
    {SDL_SCANCODE_3, 0x04, '3', '#'},
    {SDL_SCANCODE_4, 0x05, '4', '$'},
    {SDL_SCANCODE_5, 0x06, '5', '%'},
    {SDL_SCANCODE_6, 0x07, '6', '^'},
    {SDL_SCANCODE_7, 0x08, '7', '&'},
    {SDL_SCANCODE_8, 0x09, '8', '*'},
    {SDL_SCANCODE_9, 0x0A, '9', '('},
    {SDL_SCANCODE_0, 0x0B, '0', ')'},
    {SDL_SCANCODE_MINUS, 0x0C, '-', '_'},
    {SDL_SCANCODE_EQUALS, 0x0D, '=', '+'},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 8, 8},
    {SDL_SCANCODE_TAB, 0x0F, 9, 0},
    {SDL_SCANCODE_Q, 0x10, 'q', 'Q'},
    {SDL_SCANCODE_W, 0x11, 'w', 'W'},
    {SDL_SCANCODE_E, 0x12, 'e', 'E'},
    {SDL_SCANCODE_R, 0x13, 'r', 'R'},
    {SDL_SCANCODE_T, 0x14, 't', 'T'},
    {SDL_SCANCODE_Y, 0x15, 'y', 'Y'},
    {SDL_SCANCODE_U, 0x16, 'u', 'U'},
    {SDL_SCANCODE_I, 0x17, 'i', 'I'},
    {SDL_SCANCODE_O, 0x18, 'o', 'O'},
    {SDL_SCANCODE_P, 0x19, 'p', 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B, ']', '}'},
    {SDL_SCANCODE_RETURN, 0x1C, 13, 13},
    {SDL_SCANCODE_A, 0x1E, 'a', 'A'},
    {SDL_SCANCODE_S, 0x1F, 's', 'S'},
    {SDL_SCANCODE_D, 0x20, 'd', 'D'},
    {SDL_SCANCODE_F, 0x21, 'f', 'F'},
    {SDL_SCANCODE_G, 0x22, 'g', 'G'},
    {SDL_SCANCODE_H, 0x23, 'h', 'H'},
    {SDL_SCANCODE_J, 0x24, 'j', 'J'},
    {SDL_SCANCODE_K, 0x25, 'k', 'K'},
    {SDL_SCANCODE_L, 0x26, 'l', 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 0x28, '\'', '"'},
    {SDL_SCANCODE_GRAVE, 0x29, '`', '~'},
    {SDL_SCANCODE_BACKSLASH, 0x2B, '\\', '|'},
    {SDL_SCANCODE_Z, 0x2C, 'z', 'Z'},
    {SDL_SCANCODE_X, 0x2D, 'x', 'X'},
    {SDL_SCANCODE_C, 0x2E, 'c', 'C'},
    {SDL_SCANCODE_V, 0x2F, 'v', 'V'},
    {SDL_SCANCODE_B, 0x30, 'b', 'B'},
    {SDL_SCANCODE_N, 0x31, 'n', 'N'},
    {SDL_SCANCODE_M, 0x32, 'm', 'M'},
}};

constexpr std::array<KeyEntry, 5> kMoreMainKeys{{
    {SDL_SCANCODE_COMMA, 0x33, ',', '<'},
    {SDL_SCANCODE_PERIOD, 0x34, '.', '>'},
    {SDL_SCANCODE_SLASH, 0x35, '/', '?'},
    {SDL_SCANCODE_SPACE, 0x39, ' ', ' '},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, '\\', '|'},
}};

// Keypad keys: with Num Lock the digit, without it the grey key's meaning.
struct PadEntry {
  SDL_Scancode sdl;
  std::uint8_t scan;
  char digit;
};
constexpr std::array<PadEntry, 11> kPadKeys{{
    {SDL_SCANCODE_KP_7, 0x47, '7'},
    {SDL_SCANCODE_KP_8, 0x48, '8'},
    {SDL_SCANCODE_KP_9, 0x49, '9'},
    {SDL_SCANCODE_KP_4, 0x4B, '4'},
    {SDL_SCANCODE_KP_5, 0x4C, '5'},
    {SDL_SCANCODE_KP_6, 0x4D, '6'},
    {SDL_SCANCODE_KP_1, 0x4F, '1'},
    {SDL_SCANCODE_KP_2, 0x50, '2'},
    {SDL_SCANCODE_KP_3, 0x51, '3'},
    {SDL_SCANCODE_KP_0, 0x52, '0'},
    {SDL_SCANCODE_KP_PERIOD, 0x53, '.'},
}};

// Keys without a character of their own: the cursor block and the grey keys.
struct SpecialEntry {
  SDL_Scancode sdl;
  std::uint8_t scan;
};
constexpr std::array<SpecialEntry, 10> kSpecialKeys{{
    {SDL_SCANCODE_HOME, 0x47},
    {SDL_SCANCODE_UP, 0x48},
    {SDL_SCANCODE_PAGEUP, 0x49},
    {SDL_SCANCODE_LEFT, 0x4B},
    {SDL_SCANCODE_RIGHT, 0x4D},
    {SDL_SCANCODE_END, 0x4F},
    {SDL_SCANCODE_DOWN, 0x50},
    {SDL_SCANCODE_PAGEDOWN, 0x51},
    {SDL_SCANCODE_INSERT, 0x52},
    {SDL_SCANCODE_DELETE, 0x53},
}};

std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

std::optional<machine::Key> MainKey(const KeyEntry& k, Uint16 mod) {
  const bool shift = (mod & KMOD_SHIFT) != 0;
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0;
  if (alt) return machine::Key{k.scan, 0};
  if (ctrl) {
    if (IsLetter(k.plain)) return machine::Key{k.scan, U8(k.plain - 'a' + 1)};
    switch (k.sdl) {
      case SDL_SCANCODE_RETURN: return machine::Key{k.scan, 10};
      case SDL_SCANCODE_BACKSPACE: return machine::Key{k.scan, 127};
      case SDL_SCANCODE_ESCAPE:
      case SDL_SCANCODE_LEFTBRACKET: return machine::Key{k.scan, 27};
      case SDL_SCANCODE_BACKSLASH: return machine::Key{k.scan, 28};
      case SDL_SCANCODE_RIGHTBRACKET: return machine::Key{k.scan, 29};
      case SDL_SCANCODE_MINUS: return machine::Key{k.scan, 31};
      case SDL_SCANCODE_SPACE: return machine::Key{k.scan, ' '};
      case SDL_SCANCODE_2: return machine::Key{0x03, 0};
      default: return std::nullopt;
    }
  }
  bool upper = shift;
  if (IsLetter(k.plain) && caps) upper = !upper;
  const char c = upper ? k.shifted : k.plain;
  return machine::Key{k.scan, U8(c)};
}

std::optional<machine::Key> FunctionKey(int index, Uint16 mod) {
  // F1..F10 are 0x3B..0x44; F11 and F12 sit at 0x57/0x58 (and 0x85.. with modifiers).
  if (index < 10) {
    int base = 0x3B;
    if (mod & KMOD_ALT)
      base = 0x68;
    else if (mod & KMOD_CTRL)
      base = 0x5E;
    else if (mod & KMOD_SHIFT)
      base = 0x54;
    return machine::Key{U8(base + index), 0};
  }
  int base = 0x57;
  if (mod & KMOD_ALT)
    return machine::Key{U8(0x8B + index - 10), 0};
  if (mod & KMOD_CTRL)
    return machine::Key{U8(0x89 + index - 10), 0};
  if (mod & KMOD_SHIFT)
    return machine::Key{U8(0x87 + index - 10), 0};
  return machine::Key{U8(base + index - 10), 0};
}

}  // namespace

HostKey ClassifyHostKey(SDL_Scancode scancode, Uint16 modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  switch (scancode) {
    case SDL_SCANCODE_F11: return HostKey::ToggleFullscreen;
    case SDL_SCANCODE_F12: return HostKey::Screenshot;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return alt ? HostKey::ToggleFullscreen : HostKey::None;
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_CANCEL: return ctrl ? HostKey::Break : HostKey::None;
    case SDL_SCANCODE_C: return ctrl && !alt ? HostKey::Break : HostKey::None;
    default: return HostKey::None;
  }
}

std::optional<machine::Key> TranslateKey(SDL_Scancode scancode, Uint16 modifiers) {
  for (const auto& k : kMainKeys)
    if (k.sdl == scancode) return MainKey(k, modifiers);
  for (const auto& k : kMoreMainKeys)
    if (k.sdl == scancode) return MainKey(k, modifiers);

  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
    return FunctionKey(static_cast<int>(scancode) - static_cast<int>(SDL_SCANCODE_F1), modifiers);

  const bool numLock = (modifiers & KMOD_NUM) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  for (const auto& k : kPadKeys) {
    if (k.sdl != scancode) continue;
    // Shift inverts Num Lock on the keypad, as the BIOS does.
    if (numLock != shift && (modifiers & (KMOD_CTRL | KMOD_ALT)) == 0) return machine::Key{k.scan, U8(k.digit)};
    return machine::Key{k.scan, 0};
  }
  for (const auto& k : kSpecialKeys)
    if (k.sdl == scancode) return machine::Key{k.scan, 0};

  switch (scancode) {
    case SDL_SCANCODE_KP_ENTER: return machine::Key{0x1C, U8((modifiers & KMOD_CTRL) ? 10 : 13)};
    case SDL_SCANCODE_KP_DIVIDE: return machine::Key{0x35, '/'};
    case SDL_SCANCODE_KP_MULTIPLY: return machine::Key{0x37, '*'};
    case SDL_SCANCODE_KP_MINUS: return machine::Key{0x4A, '-'};
    case SDL_SCANCODE_KP_PLUS: return machine::Key{0x4E, '+'};
    default: return std::nullopt;
  }
}

}  // namespace amber::host
