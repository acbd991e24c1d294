#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/frame.h"

namespace amber::host {

// A packed 8-bit RGB picture, rows top to bottom, three bytes a pixel.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  std::array<std::uint8_t, 3> at(int x, int y) const {
    const auto i = static_cast<std::size_t>((y * width + x) * 3);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

struct ImageSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The frame's colour indices looked up in its DAC, row by row in the colours
// the DAC held when the beam drew the row, at the mode's own size.
RgbImage FrameToRgb(const machine::Frame& frame);

// The same as four bytes a pixel (R, G, B and an opaque alpha), as a web
// page's canvas takes it, into `rgba` (resized to fit).
void FrameToRgba(const machine::Frame& frame, std::vector<std::uint8_t>& rgba);

// The size at which a picture of the mode looks as it did on a 4:3 monitor,
// never narrower than the mode itself: 640x480 for 640x480 and for 320x200
// (each pixel 2 wide and 2.4 high), 720x540 for the 720x400 text screen.
ImageSize AspectCorrectSize(int width, int height);

// Nearest-neighbour resampling to any size.
RgbImage ScaleNearest(const RgbImage& image, int width, int height);

// FrameToRgb, then scaled to AspectCorrectSize: what screenshots store.
RgbImage FrameToAspectRgb(const machine::Frame& frame);

}  // namespace amber::host
