/*
 * Builds the DAC's two default colour tables from short lists of levels. Both start with the same
 * sixteen colours; the larger one goes on with a grey ramp and the computed hue blocks. Each table
 * is made on the first request and handed out as a const reference to that one instance.
 */
#include "platform/machine/palette.h"

namespace amber::machine {
namespace {

constexpr std::array<Rgb6, 16> kSixteen = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21},
    {63, 63, 63},
}};

// The nine hue blocks of the 256-colour default: three brightnesses, each at
// high, mid and low saturation, given by the five levels a block ramps through.
constexpr std::uint8_t kHueLevels[9][5] = {
    {0, 16, 31, 47, 63},   {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},    {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},     {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};

constexpr std::uint8_t kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Entries 16 to 31 are the greys, 32 to 247 the nine blocks of 24.
Palette Build256() {
  Palette p{};
  for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = kSixteen[static_cast<std::size_t>(i)];
  for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(16 + i)] = {kGreys[i], kGreys[i], kGreys[i]};
  for (int block = 0; block < 9; ++block) {
    const std::uint8_t* L = kHueLevels[block];
    for (int k = 0; k < 24; ++k) {
      // Six segments of four steps circle the hues from blue through magenta, red, yellow, green
      // and cyan, moving one component at a time. s stops at 3 because the next segment opens on
      // the level reached. In block 0, k = 5 gives seg 1, s = 1, dn = L[3] = 47: entry 37 is {63,
      // 0, 47}.
      const int seg = k / 4, s = k % 4;
      const std::uint8_t lo = L[0], hi = L[4], up = L[s], dn = L[4 - s];
      Rgb6 c;
      switch (seg) {
        case 0: c = {up, lo, hi}; break;
        case 1: c = {hi, lo, dn}; break;
        case 2: c = {hi, up, lo}; break;
        case 3: c = {dn, hi, lo}; break;
        case 4: c = {lo, hi, up}; break;
        default: c = {lo, dn, hi}; break;
      }
      p[static_cast<std::size_t>(32 + block * 24 + k)] = c;
    }
  }
  // 248..255 stay black.
  return p;
}

Palette Build16() {
  Palette p{};
  for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = kSixteen[static_cast<std::size_t>(i)];
  return p;
}

}  // namespace

const std::array<Rgb6, 16>& SixteenColours() { return kSixteen; }

const Palette& DefaultPalette256() {
  static const Palette p = Build256();
  return p;
}

const Palette& DefaultPalette16() {
  static const Palette p = Build16();
  return p;
}

}  // namespace amber::machine
