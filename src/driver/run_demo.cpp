/*
 * Holds the demo as one table of steps and plays it from top to bottom, ending early when the
 * runtime says the step just played was the last wanted. The step count, the names and the lookup
 * by name or number all read the same table, so a new row reaches them without further change.
 * Step numbers start at 1 while table indexes start at 0.
 */
#include "driver/run_demo.h"

#include <charconv>
#include <span>

#include "driver/require_cpu286.h"
#include "driver/start_graphics.h"
#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/bars_and_title.h"
#include "scenes/vector/modem_advert.h"
#include "scenes/vector/spectrum_scene.h"
#include "scenes/vector/spinning_sign.h"
#include "scenes/vector/star_field.h"
#include "scenes/vector/zoom_title.h"
#include "scenes/vga256/noise_scene.h"
#include "scenes/vga256/plasma_scene.h"
#include "screens/picture_show.h"
#include "screens/text_screens.h"
#include "sound/fm_synth.h"
#include "sound/sound_card_settings.h"

namespace amber {
namespace {

// Table entries are called without arguments, so the mode is fixed here.
void SetGraphMode2() { SetGraphMode(VGAHi); }
[[noreturn]] void EndProgram() { Halt(0); }

// The whole demo, in order, with each step's typical length in virtual ms
// (a headless run at the default speed, --seed 1; a test says when they have
// gone stale).
constexpr ProgramStep kDemoSteps[] = {
    {"RequireCpu286", &RequireCpu286, 0},
    {"StartGraphics", &StartGraphics, 20},
    {"ZoomTitle", &ZoomTitle, 10641},
    {"BarsAndTitle", &BarsAndTitle, 20806},
    {"StarsTitle", &StarsTitle, 1017},
    {"StarField", &StarField, 3180},
    {"FirstTextScreen", &FirstTextScreen, 12028},
    {"SetGraphMode", &SetGraphMode2, 20},
    {"SpectrumScene", &SpectrumScene, 5782},
    {"SpinningSign", &SpinningSign, 8552},
    {"ModemAdvert", &ModemAdvert, 9107},
    {"PlasmaScene", &PlasmaScene, 13104},
    {"PictureShow", &PictureShow, 46357},
    {"SetGraphMode", &SetGraphMode2, 20},
    {"NoiseScene", &NoiseScene, 7200},
    {"CreditsScreen", &CreditsScreen, 35},
    {"Halt", &EndProgram, 20},
};

constexpr int kStepCount = static_cast<int>(sizeof kDemoSteps / sizeof kDemoSteps[0]);

}  // namespace

void StartUpSoundModules() {
  FmStartUp();
  InitSoundCardSettings();
}

void RunDemo() {
  for (int i = 0; i < kStepCount; ++i) {
    BeginStep(i + 1, kDemoSteps[i].name);
    kDemoSteps[i].call();
    if (EndsAfterStep(i + 1)) EndProgram();
  }
  // The last row already ends the program; this call keeps RunDemo from returning if the table
  // ever ends otherwise.
  EndProgram();
}

std::span<const ProgramStep> DemoSteps() { return kDemoSteps; }

int DemoStepCount() { return kStepCount; }

const char* DemoStepName(int number) {
  return number >= 1 && number <= kStepCount ? kDemoSteps[number - 1].name : "";
}

int FindDemoStep(std::string_view nameOrNumber) {
  int number = 0;
  const auto [end, ec] = std::from_chars(nameOrNumber.data(), nameOrNumber.data() + nameOrNumber.size(), number);
  // Text that is a number throughout is never tried as a name: "12" is PlasmaScene, "99" gives 0.
  if (ec == std::errc() && end == nameOrNumber.data() + nameOrNumber.size())
    return number >= 1 && number <= kStepCount ? number : 0;
  // The first match wins: "SetGraphMode" finds step 8, and its second use, step 14, can be reached
  // only by number.
  for (int i = 0; i < kStepCount; ++i)
    if (nameOrNumber == kDemoSteps[i].name) return i + 1;
  return 0;
}

}  // namespace amber
