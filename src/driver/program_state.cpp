/*
 * Resets globals that a run leaves changed; each is named by hand, so a new one needs its own
 * line.
 */
#include "driver/program_state.h"

#include "driver/start_graphics.h"
#include "scenes/vga256/plasma_scene.h"
#include "scenes/vga256/vga256.h"
#include "sound/sound_card_settings.h"

namespace amber {

void ResetProgramState() {
  PlasmaFrame = 0;
  PlasmaShift = 0;
  PaletteIndex = 0;
  PaletteRamp = {};
  SoundCard = {};
  ForgetSavedExitHandler();
}

}  // namespace amber
