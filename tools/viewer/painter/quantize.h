#pragma once
// Cutting a true-colour painting down to the 256 DAC registers of mode 13h.
#include <array>
#include <cstdint>
#include <vector>

#include "rgb_image.h"

namespace orbix::painter {

struct IndexedImage {
  std::array<std::uint8_t, 256 * 3> palette{};  // 6-bit levels, r g b per register
  std::vector<std::uint8_t> pixels;             // one register number a pixel
};

// Median cut in the DAC's own 6-bit levels: the colours of the painting are
// split into at most 256 boxes, each box becomes one register (the mean of
// its colours), each pixel the register nearest its colour. Registers left
// over are black.
IndexedImage Quantize(const RgbImage& image);

}  // namespace orbix::painter
