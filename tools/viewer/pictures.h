#pragma once
// The viewer's pictures, painted and cut down to 256 colours at build time
// (tools/viewer/painter): each a 320x200 screen of mode 13h and its DAC.
#include <cstdint>
#include <span>

namespace orbix {

struct IndexedPicture {
  const char* name;
  int width;
  int height;
  const std::uint8_t* palette;  // 256 registers, r g b, 6-bit levels
  const std::uint8_t* pixels;   // width * height register numbers, row after row
};

std::span<const IndexedPicture> Pictures();

}  // namespace orbix
