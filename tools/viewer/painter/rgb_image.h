#pragma once
// A true-colour painting, before it is cut down to the 256 colours the
// viewer shows it in.
#include <cstdint>
#include <string>
#include <vector>

namespace orbix::painter {

struct Colour {
  double r = 0, g = 0, b = 0;  // 0..1
};

struct RgbImage {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<Colour> pixels;  // row after row

  Colour& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
  const Colour& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

}  // namespace orbix::painter
