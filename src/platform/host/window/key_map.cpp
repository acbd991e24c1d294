/*
 * Turns SDL's key data into the host's own terms: the scancode becomes a HidKey by a plain cast,
 * and the modifier bits become separate flags. TranslateKey joins the two and leaves the choice of
 * the buffer entry to PcKeyFor. The compile-time checks sample the numbering that the cast relies
 * on.
 */
#include "platform/host/window/key_map.h"

#include "platform/host/common/pc_keyboard.h"

namespace amber::host {
namespace {

// SDL's scancodes are the USB HID usages the common layout is keyed by.
static_assert(static_cast<int>(SDL_SCANCODE_A) == static_cast<int>(HidKey::A));
// Should one of these numbers differ, the build stops here instead of HidKeyOf quietly giving
// wrong keys.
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
static_assert(static_cast<int>(SDL_SCANCODE_PAUSE) == static_cast<int>(HidKey::Pause));
static_assert(static_cast<int>(SDL_SCANCODE_CANCEL) == static_cast<int>(HidKey::Cancel));
static_assert(static_cast<int>(SDL_SCANCODE_HOME) == static_cast<int>(HidKey::Home));
static_assert(static_cast<int>(SDL_SCANCODE_PERIOD) == static_cast<int>(HidKey::Period));

}  // namespace

// Nothing is filtered, so the result can be a value HidKey has no name for.
HidKey HidKeyOf(SDL_Scancode scancode) { return static_cast<HidKey>(scancode); }

KeyModifiers ModifiersOf(Uint16 modifiers) {
  KeyModifiers m;
  // The Shift, Ctrl, Alt and GUI masks each cover the left and right key, so either one sets the
  // flag: right Shift alone is 0x0002, and 0x0002 & 0x0003 is not zero.
  m.shift = (modifiers & KMOD_SHIFT) != 0;
  m.ctrl = (modifiers & KMOD_CTRL) != 0;
  m.alt = (modifiers & KMOD_ALT) != 0;
  m.meta = (modifiers & KMOD_GUI) != 0;
  // The two lock bits tell that the lock is on, not that its key is held down.
  m.capsLock = (modifiers & KMOD_CAPS) != 0;
  m.numLock = (modifiers & KMOD_NUM) != 0;
  return m;
}

std::optional<machine::Key> TranslateKey(SDL_Scancode scancode, Uint16 modifiers) {
  return PcKeyFor(HidKeyOf(scancode), ModifiersOf(modifiers).pc());
}

}  // namespace amber::host
