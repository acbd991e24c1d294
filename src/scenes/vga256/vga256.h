#pragma once
// The 320x200x256 screen the two palette scenes draw on: the BIOS mode switch,
// direct pixel access at segment A000 and the colour-register table that both
// scenes rotate.
#include <array>
#include <cstdint>

namespace amber {

// One colour register as the DAC block upload reads it: red, green, blue, 0..63.
struct RampEntry {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const RampEntry&, const RampEntry&) = default;
};

// Entries 0..192 are uploaded; entry 193 only rides along in the rotation copy.
constexpr std::int16_t kRampEntries = 194;
constexpr std::int16_t kRampUploaded = 193;
using RampTable = std::array<RampEntry, kRampEntries>;
static_assert(sizeof(RampTable) == 3 * kRampEntries, "the upload reads three bytes a register");

extern RampTable PaletteRamp;
// Loop counter of RotatePalette and of the plasma's table fill.
extern std::int16_t PaletteIndex;

// BIOS mode 13h: clears video memory to 0 and loads the default colours.
void SetMode13h();
// Direct video memory at A000:320*y+x; no clipping, callers stay on screen.
void PlotPixel(std::int16_t x, std::int16_t y, std::uint8_t colour);
std::uint8_t PixelAt(std::int16_t x, std::int16_t y);

// Entry 0 dark grey, then green -> red -> blue -> green over entries 1..192,
// counting with `counter`.
void BuildPaletteRamp(std::int16_t& counter = PaletteIndex);
// Loads DAC registers 0..192 from entries 0..192 of `table`.
void UploadPalette(const RampTable& table);
// Entry i of first..last takes what entry first + (i + shift) mod n held
// (n = last - first + 1), then the table is uploaded. shift >= 0.
void RotatePalette(RampTable& table, std::int16_t first, std::int16_t last, std::int16_t shift);

}  // namespace amber
