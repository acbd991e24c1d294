#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/palette.h"

namespace amber::machine {

// One refresh of the emulated display as the adapter hands it to a front-end:
// colour indices at the mode's own size and the DAC as it stood at the refresh.
struct Frame {
  int width = 0;
  int height = 0;
  int biosMode = 3;
  double refreshHz = 70.0;
  Nanos time = 0;            // virtual time of the refresh
  std::uint64_t number = 0;  // refreshes since the machine started
  std::vector<std::uint8_t> pixels;
  Palette palette{};

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  Rgb6 colourAt(int x, int y) const { return palette[at(x, y)]; }
};

}  // namespace amber::machine
