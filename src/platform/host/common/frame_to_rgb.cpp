/*
 * Converts palette-indexed frames to RGB or RGBA bytes and enlarges them to a 4:3 shape. PaintRows
 * serves both formats, moving the palette table to each row before looking up that row's pixels,
 * since colours may differ between rows. FrameToAspectRgb chains the conversion, the choice of
 * size and the nearest-pixel scaling.
 */
#include "platform/host/common/frame_to_rgb.h"

#include <algorithm>

#include "platform/host/common/palette_table.h"

namespace amber::host {

namespace {

// The frame's indices as colours of `Channels` bytes a pixel (R, G, B, and an
// opaque alpha for four), each row in the DAC colours it was drawn in, into
// out (room for the whole frame).
template <std::size_t Channels>
void PaintRows(const machine::Frame& frame, std::uint8_t* out) {
  using Pixel = std::array<std::uint8_t, Channels>;
  auto colour = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Pixel p{};
    p[0] = r;
    p[1] = g;
    p[2] = b;
    // Compiled only for four channels; a three-byte pixel has no element 3.
    if constexpr (Channels == 4) p[3] = 0xFF;
    return p;
  };
  // Negative sizes become zero before the cast, which would otherwise turn them into huge unsigned
  // values.
  const auto width = static_cast<std::size_t>(std::max(frame.width, 0));
  const std::size_t count = width * static_cast<std::size_t>(std::max(frame.height, 0));
  // A pixel buffer shorter than width times height is painted as far as it goes. With a zero width
  // this is zero too, so the loop below neither divides by zero nor runs forever.
  const std::size_t available = std::min(count, frame.pixels.size());
  RowPaletteTable<Pixel, decltype(colour)> colours(frame, colour);
  for (std::size_t start = 0; start < available; start += width) {
    colours.moveTo(static_cast<int>(start / width));
    const PaletteTable<Pixel>& lut = colours.table();
    const std::size_t end = std::min(start + width, available);
    for (std::size_t i = start; i < end; ++i) {
      const Pixel& c = lut[frame.pixels[i]];
      std::copy(c.begin(), c.end(), out + i * Channels);
    }
  }
}

// Clamps the same way as PaintRows, so a buffer sized from this count has room for everything it
// writes.
std::size_t PixelCount(const machine::Frame& frame) {
  return static_cast<std::size_t>(std::max(frame.width, 0)) * static_cast<std::size_t>(std::max(frame.height, 0));
}

}  // namespace

RgbImage FrameToRgb(const machine::Frame& frame) {
  RgbImage out;
  out.width = frame.width;
  out.height = frame.height;
  out.rgb.assign(PixelCount(frame) * 3, 0);
  PaintRows<3>(frame, out.rgb.data());
  return out;
}

void FrameToRgba(const machine::Frame& frame, std::vector<std::uint8_t>& rgba) {
  // Refilling the caller's vector lets its storage be reused from frame to frame. Pixels the frame
  // does not supply stay zero in all four bytes, alpha included.
  rgba.assign(PixelCount(frame) * 4, 0);
  PaintRows<4>(frame, rgba.data());
}

ImageSize AspectCorrectSize(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // Pixel rows shorter than 640 are doubled so that no column is lost to the
  // stretch; the height always follows from 4:3.
  int w = width;
  while (w < 640) w *= 2;
  // A 320x200 frame becomes 640x480 and a 720-pixel-wide one 720x540; the incoming height is only
  // checked for being positive.
  return {w, w * 3 / 4};
}

RgbImage ScaleNearest(const RgbImage& image, int width, int height) {
  RgbImage out;
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // Byte offsets of the source columns are worked out once and shared by every row: going from 320
  // to 640 wide, x = 5 reads column 2, offset 6.
  std::vector<std::size_t> sourceColumn(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    sourceColumn[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>(static_cast<std::int64_t>(x) * image.width / width) * 3;
  const std::size_t sourceStride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < height; ++y) {
    // The 64-bit product avoids overflow, and rounding down keeps the last row inside the source:
    // 479 * 200 / 480 is 199.
    const auto sy = static_cast<std::size_t>(static_cast<std::int64_t>(y) * image.height / height);
    const std::uint8_t* row = image.rgb.data() + sy * sourceStride;
    std::uint8_t* dst = out.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3;
    for (std::size_t x = 0; x < sourceColumn.size(); ++x) {
      const std::uint8_t* p = row + sourceColumn[x];
      dst[x * 3] = p[0];
      dst[x * 3 + 1] = p[1];
      dst[x * 3 + 2] = p[2];
    }
  }
  return out;
}

RgbImage FrameToAspectRgb(const machine::Frame& frame) {
  const RgbImage native = FrameToRgb(frame);
  const ImageSize size = AspectCorrectSize(native.width, native.height);
  // A frame that already has the target size, such as 640x480, is returned without a second copy
  // through the scaler.
  if (size.width == native.width && size.height == native.height) return native;
  return ScaleNearest(native, size.width, size.height);
}

}  // namespace amber::host
