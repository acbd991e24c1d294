#pragma once
// The viewer's pictures, painted in code at 320x200 for a 4:3 screen (each
// pixel 1.2 times as tall as it is wide, as mode 13h shows them).
#include <vector>

#include "rgb_image.h"

namespace orbix::painter {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

std::vector<RgbImage> Paintings();

}  // namespace orbix::painter
