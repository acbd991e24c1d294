#pragma once
// A picture as the viewer holds it: RGBA pixels and the shape it is meant to
// have on screen.
#include <cstdint>
#include <string>
#include <vector>

namespace orbix {

struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
  double displayAspect = 1.0;      // width / height of the picture as shown
};

// The shape a picture of this size is shown in: sizes of the PC's video modes
// with non-square pixels fill a 4:3 screen; anything else has square pixels.
double DisplayAspectFor(int width, int height);

}  // namespace orbix
