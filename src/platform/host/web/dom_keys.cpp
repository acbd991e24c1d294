/*
 * Translates the browser's key codes and modifier bits into the host's own key types, and lists
 * the codes a page should keep from the browser. Lookup tries the patterned codes by arithmetic
 * first, then searches a table for the rest. The list is built by sending candidate codes through
 * that same lookup and then through DecideKey, so it follows the key rules instead of repeating
 * them.
 */
#include "platform/host/web/dom_keys.h"

#include <array>
#include <string>

namespace amber::host {
namespace {

// The view does not own its text; the table's entries point at string literals, which live as long
// as the program.
struct NamedKey {
  std::string_view code;
  HidKey key;
};

// The codes that do not follow a pattern (the letters, digits, function keys
// and keypad digits do: see below).
constexpr std::array<NamedKey, 39> kNamedKeys{{
    {"Enter", HidKey::Return},
    {"Escape", HidKey::Escape},
    {"Backspace", HidKey::Backspace},
    {"Tab", HidKey::Tab},
    {"Space", HidKey::Space},
    {"Minus", HidKey::Minus},
    {"Equal", HidKey::Equals},
    {"BracketLeft", HidKey::LeftBracket},
    {"BracketRight", HidKey::RightBracket},
    {"Backslash", HidKey::Backslash},
    {"Semicolon", HidKey::Semicolon},
    {"Quote", HidKey::Apostrophe},
    {"Backquote", HidKey::Grave},
    {"Comma", HidKey::Comma},
    {"Period", HidKey::Period},
    {"Slash", HidKey::Slash},
    {"CapsLock", HidKey::CapsLock},
    {"PrintScreen", HidKey::PrintScreen},
    {"ScrollLock", HidKey::ScrollLock},
    {"Pause", HidKey::Pause},
    {"Insert", HidKey::Insert},
    {"Home", HidKey::Home},
    {"PageUp", HidKey::PageUp},
    {"Delete", HidKey::Delete},
    {"End", HidKey::End},
    {"PageDown", HidKey::PageDown},
    {"ArrowRight", HidKey::Right},
    {"ArrowLeft", HidKey::Left},
    {"ArrowDown", HidKey::Down},
    {"ArrowUp", HidKey::Up},
    {"NumLock", HidKey::NumLock},
    {"NumpadDivide", HidKey::PadDivide},
    {"NumpadMultiply", HidKey::PadMultiply},
    {"NumpadSubtract", HidKey::PadMinus},
    {"NumpadAdd", HidKey::PadPlus},
    {"NumpadEnter", HidKey::PadEnter},
    {"NumpadDecimal", HidKey::PadPeriod},
    {"IntlBackslash", HidKey::NonUsBackslash},
    {"Cancel", HidKey::Cancel},
}};

// The number at the end of a code after `prefix`, within first..last.
std::optional<int> Numbered(std::string_view code, std::string_view prefix, int first, int last) {
  // A bare prefix is refused here, so "F" alone is not a number of 0.
  if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix) return std::nullopt;
  int n = 0;
  for (const char c : code.substr(prefix.size())) {
    // Testing n before it grows keeps it at 1009 or less, so a long run of digits cannot overflow.
    if (c < '0' || c > '9' || n > 100) return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < first || n > last) return std::nullopt;
  return n;
}

}  // namespace

// An unknown code gives nullopt. The exact lengths in the pattern tests matter: "NumpadAdd" has
// nine characters, so it passes the keypad digit test by and is found in the table.
std::optional<HidKey> HidKeyOfDomCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return HidKey::A + (code[3] - 'A');
  // HID usages run 1 to 9 and then 0, so zero needs its own case; "Digit3" is Digit1 + 2. The
  // keypad digits below work the same way.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? HidKey::Digit0 : HidKey::Digit1 + (code[5] - '1');
  if (code.size() == 7 && code.substr(0, 6) == "Numpad" && code[6] >= '0' && code[6] <= '9')
    return code[6] == '0' ? HidKey::Pad0 : HidKey::Pad1 + (code[6] - '1');
  // "F10" gives F1 + 9, while "F13" is out of range, matches nothing in the table and ends as
  // nullopt.
  if (const auto f = Numbered(code, "F", 1, 12)) return HidKey::F1 + (*f - 1);
  for (const NamedKey& k : kNamedKeys)
    if (k.code == code) return k.key;
  return std::nullopt;
}

// Each modifier has its own bit, so they combine freely: 19 is 16 + 2 + 1, which sets numLock,
// ctrl and shift. Higher bits are ignored.
KeyModifiers ModifiersOfDomBits(int bits) {
  KeyModifiers m;
  m.shift = (bits & 1) != 0;
  m.ctrl = (bits & 2) != 0;
  m.alt = (bits & 4) != 0;
  m.capsLock = (bits & 8) != 0;
  m.numLock = (bits & 16) != 0;
  m.meta = (bits & 32) != 0;
  return m;
}

// The result is one string of codes separated by single spaces. Each key is judged with no
// modifiers held, on the page surface with a player, so a decision that depends on a modifier does
// not show here. A new named key is picked up from the table, but a new patterned family has to be
// added below as well as to the lookup.
std::string DomCodesKeptFromBrowser() {
  std::string out;
  KeyContext context;
  context.surface = KeySurface::Page;
  context.player = true;
  const auto keep = [&](const std::string& code) {
    const auto key = HidKeyOfDomCode(code);
    if (!key || !DecideKey(*key, {}, context).keepFromBrowser) return;
    if (!out.empty()) out += ' ';
    out += code;
  };
  const auto numbered = [&](std::string_view prefix, std::string_view suffixes) {
    for (const char c : suffixes) {
      std::string code(prefix);
      code.push_back(c);
      keep(code);
    }
  };
  numbered("Key", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  numbered("Digit", "0123456789");
  numbered("Numpad", "0123456789");
  numbered("F", "123456789");
  // The helper above appends a single character, so the two-digit function keys are spelled out.
  for (const std::string_view f : {"F10", "F11", "F12"}) keep(std::string(f));
  for (const NamedKey& k : kNamedKeys) keep(std::string(k.code));
  return out;
}

}  // namespace amber::host
