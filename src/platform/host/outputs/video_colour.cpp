#include "platform/host/outputs/video_colour.h"

#include <algorithm>
#include <cmath>

#include "platform/host/common/palette_table.h"

namespace amber::host {
namespace {

// BT.709's luma weights; blue's and red's colour differences are scaled by
// twice their distance from one so that each spans -0.5 to 0.5.
constexpr double kRed = 0.2126;
constexpr double kBlue = 0.0722;
constexpr double kGreen = 1.0 - kRed - kBlue;

// A stored colour as a player decodes it, in 8-bit RGB units.
std::array<double, 3> Decode(int y, int cb, int cr) {
  const double luma = (y - 16) / 219.0, pb = (cb - 128) / 224.0, pr = (cr - 128) / 224.0;
  const double red = luma + 2.0 * (1.0 - kRed) * pr;
  const double blue = luma + 2.0 * (1.0 - kBlue) * pb;
  const double green = (luma - kRed * red - kBlue * blue) / kGreen;
  return {red * 255.0, green * 255.0, blue * 255.0};
}

}  // namespace

YCbCr Bt709Limited(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const double red = r / 255.0, green = g / 255.0, blue = b / 255.0;
  const double luma = kRed * red + kGreen * green + kBlue * blue;
  const double pb = (blue - luma) / (2.0 * (1.0 - kBlue));
  const double pr = (red - luma) / (2.0 * (1.0 - kRed));
  const auto y0 = static_cast<int>(std::lround(16.0 + 219.0 * luma));
  const auto cb0 = static_cast<int>(std::lround(128.0 + 224.0 * pb));
  const auto cr0 = static_cast<int>(std::lround(128.0 + 224.0 * pr));
  // Rounding each component on its own can leave a channel 1.5 off once the
  // three are mixed back; one of the neighbouring levels usually does better.
  YCbCr best;
  double bestWorst = 1e9, bestSum = 1e9;
  for (int y = std::max(16, y0 - 1); y <= std::min(235, y0 + 1); ++y)
    for (int cb = std::max(16, cb0 - 1); cb <= std::min(240, cb0 + 1); ++cb)
      for (int cr = std::max(16, cr0 - 1); cr <= std::min(240, cr0 + 1); ++cr) {
        const auto back = Decode(y, cb, cr);
        const double e[3] = {std::abs(back[0] - r), std::abs(back[1] - g), std::abs(back[2] - b)};
        const double worst = std::max({e[0], e[1], e[2]});
        const double sum = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
        if (worst < bestWorst - 1e-9 || (worst < bestWorst + 1e-9 && sum < bestSum)) {
          bestWorst = worst;
          bestSum = sum;
          best = {static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(cb), static_cast<std::uint8_t>(cr)};
        }
      }
  return best;
}

YCbCrTable Bt709LimitedColours::table(const machine::Palette& palette) {
  if (known_.empty()) known_.assign(std::size_t{1} << 18, 0);
  YCbCrTable table;
  FillPaletteTable(palette, table, [this](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Keyed by the DAC's 6-bit levels, which the 8-bit ones carry in their top bits.
    const auto key = (static_cast<std::size_t>(r >> 2) << 12) | (static_cast<std::size_t>(g >> 2) << 6) |
                     static_cast<std::size_t>(b >> 2);
    std::uint32_t& k = known_[key];
    if (k == 0) {
      const YCbCr v = Bt709Limited(r, g, b);
      k = (1u << 24) | (std::uint32_t{v.cr} << 16) | (std::uint32_t{v.cb} << 8) | v.y;
    }
    return YCbCr{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k >> 16)};
  });
  return table;
}

}  // namespace amber::host
