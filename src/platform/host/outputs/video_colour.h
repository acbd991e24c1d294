#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/palette.h"

namespace amber::host {

// One colour as the recording stores it: Y'CbCr with the BT.709 matrix in
// limited ("TV") range, Y' 16-235 and Cb, Cr 16-240, which is what the
// video stream is tagged with, so a player that honours the tags shows the
// DAC's colours back.
struct YCbCr {
  std::uint8_t y = 16, cb = 128, cr = 128;
  friend bool operator==(const YCbCr&, const YCbCr&) = default;
};

// An 8-bit RGB colour (full range, as the DAC's levels expand to) in that
// colour space: of the levels next to the exact values, the ones that a
// player turns back into the nearest colour.
YCbCr Bt709Limited(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The 256 DAC registers in that colour space: a frame's pixels are looked
// up in it, one lookup a pixel.
using YCbCrTable = std::array<YCbCr, 256>;

// Makes those tables. The DAC may change every refresh (a palette rotation),
// so each 6-bit colour is converted once and remembered.
class Bt709LimitedColours {
 public:
  YCbCrTable table(const machine::Palette& palette);

 private:
  std::vector<std::uint32_t> known_;  // by 18-bit colour: 0, or the colour with bit 24 set
};

}  // namespace amber::host
