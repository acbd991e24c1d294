#pragma once
#include <array>
#include <cstdint>

namespace amber::machine {

// One DAC register: three 6-bit components.
struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

using Palette = std::array<Rgb6, 256>;

// The DAC's 6-bit levels as 8-bit host colour: the top bits repeat into the bottom.
constexpr std::uint8_t Expand6To8(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The sixteen colours of text mode and of 640x480x16, as the adapter loads them.
const std::array<Rgb6, 16>& SixteenColours();
// The adapter's default 256-colour DAC contents after a mode 13h set.
const Palette& DefaultPalette256();
// The DAC as a 16-colour mode leaves it: the sixteen colours, then black.
const Palette& DefaultPalette16();

}  // namespace amber::machine
