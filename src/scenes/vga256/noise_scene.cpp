/*
 * Shows a title, fills the 320x200 screen once with random colour indices, then animates the
 * picture by rotating the palette alone, without touching the pixels again.
 */
#include "scenes/vga256/noise_scene.h"

#include <cstdint>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vga256/vga256.h"

namespace amber {

namespace {

constexpr std::int16_t kRight = 319;
constexpr std::int16_t kBottom = 199;
constexpr std::int16_t kNoiseColours = 255;  // indices 0..254
constexpr std::int16_t kSweeps = 30;
constexpr std::int16_t kStepsPerSweep = 10;

}  // namespace

void NoiseScene() {
  SetTextStyle(0, 0, 2);
  SetColor(15);
  MoveTo(200, 200);
  OutText("Zorbo's Puke");
  Delay(2000);

  SetMode13h();
  std::int16_t entry = 0;
  BuildPaletteRamp(entry);
  UploadPalette(PaletteRamp);

  for (std::int16_t x = 0; x <= kRight; ++x)
    for (std::int16_t y = 0; y <= kBottom; ++y)
      PlotPixel(x, y, static_cast<std::uint8_t>(Random(kNoiseColours)));

  // The table is rotated in place, so the steps add up and the motion quickens within each sweep.
  // Indices 0 and 193 to 254 lie outside the rotated range and stand still.
  for (std::int16_t sweep = 1; sweep <= kSweeps; ++sweep)
    for (std::int16_t shift = 1; shift <= kStepsPerSweep; ++shift) RotatePalette(PaletteRamp, 1, 192, shift);
}

}  // namespace amber
