#include "platform/host/outputs/picture_stream.h"

#include <algorithm>
#include <cstring>

namespace amber::host {
namespace {

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kPaletteBytes = 256 * 4;
constexpr std::size_t kPixelOffset = kFileHeader + kInfoHeader + kPaletteBytes;

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

std::size_t RowStride(int width) { return (static_cast<std::size_t>(width) + 3) & ~static_cast<std::size_t>(3); }

// The headers and an all-zero palette; returns where the pixel rows start.
std::uint8_t* Begin(int width, int height, std::vector<std::uint8_t>& out) {
  const std::size_t stride = RowStride(width);
  const std::size_t imageBytes = stride * static_cast<std::size_t>(height);
  out.assign(kPixelOffset + imageBytes, 0);
  std::uint8_t* h = out.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(out.size()));
  Put32(h + 10, static_cast<std::uint32_t>(kPixelOffset));
  std::uint8_t* info = h + kFileHeader;
  Put32(info, static_cast<std::uint32_t>(kInfoHeader));
  Put32(info + 4, static_cast<std::uint32_t>(width));
  Put32(info + 8, static_cast<std::uint32_t>(height));  // positive: rows bottom up
  Put16(info + 12, 1);                                  // planes
  Put16(info + 14, 8);                                  // bits per pixel
  Put32(info + 20, static_cast<std::uint32_t>(imageBytes));
  Put32(info + 32, 256);  // colours used
  return h + kPixelOffset;
}

}  // namespace

void PictureStream::Encode(const machine::Frame& frame, std::vector<std::uint8_t>& out) {
  std::uint8_t* rows = Begin(frame.width, frame.height, out);
  std::uint8_t* palette = out.data() + kFileHeader + kInfoHeader;
  for (std::size_t i = 0; i < 256; ++i) {
    const machine::Rgb6 c = frame.palette[i];
    palette[4 * i] = machine::Expand6To8(c.b);
    palette[4 * i + 1] = machine::Expand6To8(c.g);
    palette[4 * i + 2] = machine::Expand6To8(c.r);
  }
  const std::size_t width = static_cast<std::size_t>(frame.width);
  const std::size_t stride = RowStride(frame.width);
  for (int y = 0; y < frame.height; ++y) {
    const std::size_t from = static_cast<std::size_t>(y) * width;
    if (from >= frame.pixels.size()) break;
    const std::size_t n = std::min(width, frame.pixels.size() - from);
    std::memcpy(rows + static_cast<std::size_t>(frame.height - 1 - y) * stride, frame.pixels.data() + from, n);
  }
}

void PictureStream::EncodeBlack(int width, int height, std::vector<std::uint8_t>& out) { Begin(width, height, out); }

}  // namespace amber::host
