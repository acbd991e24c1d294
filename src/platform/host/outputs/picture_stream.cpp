#include "platform/host/outputs/picture_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/host/common/frame_to_rgb.h"

namespace amber::host {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kPaletteBytes = 256 * 4;

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

std::size_t RowStride(int width, int bytesPerPixel) {
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel) + 3) & ~static_cast<std::size_t>(3);
}

// The headers (and, for 8 bits a pixel, an all-zero palette); returns where
// the pixel rows start.
std::uint8_t* Begin(int width, int height, int bitsPerPixel, std::vector<std::uint8_t>& out) {
  const bool palettised = bitsPerPixel == 8;
  const std::size_t pixelOffset = kFileHeader + kInfoHeader + (palettised ? kPaletteBytes : 0);
  const std::size_t stride = RowStride(width, bitsPerPixel / 8);
  const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
  out.assign(pixelOffset + imageBytes, 0);
  std::uint8_t* h = out.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(out.size()));
  Put32(h + 10, static_cast<std::uint32_t>(pixelOffset));
  std::uint8_t* info = h + kFileHeader;
  Put32(info, static_cast<std::uint32_t>(kInfoHeader));
  Put32(info + 4, static_cast<std::uint32_t>(width));
  Put32(info + 8, static_cast<std::uint32_t>(height));  // positive: rows bottom up
  Put16(info + 12, 1);                                  // planes
  Put16(info + 14, static_cast<std::uint32_t>(bitsPerPixel));
  Put32(info + 20, static_cast<std::uint32_t>(imageBytes));
  Put32(info + 32, palettised ? 256 : 0);  // colours used
  return h + pixelOffset;
}

// A frame whose colours changed while the beam went down it cannot share one
// palette: its rows go as colours, three bytes a pixel.
void EncodeColours(const machine::Frame& frame, std::vector<std::uint8_t>& out) {
  std::uint8_t* rows = Begin(frame.width, frame.height, 24, out);
  const RgbImage image = FrameToRgb(frame);
  const std::size_t stride = RowStride(frame.width, 3);
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* src = image.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) * 3;
    std::uint8_t* dst = rows + static_cast<std::size_t>(frame.height - 1 - y) * stride;
    for (int x = 0; x < frame.width; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
}

}  // namespace

void PictureStream::Encode(const machine::Frame& frame, std::vector<std::uint8_t>& out) {
  if (!frame.dacChanges.empty()) return EncodeColours(frame, out);
  std::uint8_t* rows = Begin(frame.width, frame.height, 8, out);
  std::uint8_t* palette = out.data() + kFileHeader + kInfoHeader;
  for (std::size_t i = 0; i < 256; ++i) {
    const machine::Rgb6 c = frame.palette[i];
    palette[4 * i] = machine::Expand6To8(c.b);
    palette[4 * i + 1] = machine::Expand6To8(c.g);
    palette[4 * i + 2] = machine::Expand6To8(c.r);
  }
  const std::size_t width = static_cast<std::size_t>(frame.width);
  const std::size_t stride = RowStride(frame.width, 1);
  for (int y = 0; y < frame.height; ++y) {
    const std::size_t from = static_cast<std::size_t>(y) * width;
    if (from >= frame.pixels.size()) break;
    const std::size_t n = std::min(width, frame.pixels.size() - from);
    std::memcpy(rows + static_cast<std::size_t>(frame.height - 1 - y) * stride, frame.pixels.data() + from, n);
  }
}

void PictureStream::EncodeBlack(int width, int height, std::vector<std::uint8_t>& out) {
  Begin(width, height, 8, out);
}

}  // namespace amber::host
