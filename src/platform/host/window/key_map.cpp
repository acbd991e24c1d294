#include "platform/host/window/key_map.h"

#include "platform/host/common/pc_keyboard.h"

namespace amber::host {
namespace {

// SDL's scancodes are the USB HID usages the common layout is keyed by.
static_assert(static_cast<int>(SDL_SCANCODE_A) == static_cast<int>(HidKey::A));
static_assert(static_cast<int>(SDL_SCANCODE_0) == static_cast<int>(HidKey::Digit0));
static_assert(static_cast<int>(SDL_SCANCODE_RETURN) == static_cast<int>(HidKey::Return));
static_assert(static_cast<int>(SDL_SCANCODE_SLASH) == static_cast<int>(HidKey::Slash));
static_assert(static_cast<int>(SDL_SCANCODE_F1) == static_cast<int>(HidKey::F1));
static_assert(static_cast<int>(SDL_SCANCODE_F12) == static_cast<int>(HidKey::F12));
static_assert(static_cast<int>(SDL_SCANCODE_DELETE) == static_cast<int>(HidKey::Delete));
static_assert(static_cast<int>(SDL_SCANCODE_UP) == static_cast<int>(HidKey::Up));
static_assert(static_cast<int>(SDL_SCANCODE_KP_ENTER) == static_cast<int>(HidKey::PadEnter));
static_assert(static_cast<int>(SDL_SCANCODE_KP_0) == static_cast<int>(HidKey::Pad0));
static_assert(static_cast<int>(SDL_SCANCODE_KP_PERIOD) == static_cast<int>(HidKey::PadPeriod));
static_assert(static_cast<int>(SDL_SCANCODE_NONUSBACKSLASH) == static_cast<int>(HidKey::NonUsBackslash));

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
  PcModifiers mod;
  mod.shift = (modifiers & KMOD_SHIFT) != 0;
  mod.ctrl = (modifiers & KMOD_CTRL) != 0;
  mod.alt = (modifiers & KMOD_ALT) != 0;
  mod.capsLock = (modifiers & KMOD_CAPS) != 0;
  mod.numLock = (modifiers & KMOD_NUM) != 0;
  return PcKeyFor(static_cast<HidKey>(scancode), mod);
}

}  // namespace amber::host
