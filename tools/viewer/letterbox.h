#pragma once
// Placing a picture on the window: as large as fits, in its own shape, centred,
// with black bars on the two sides it does not fill.

namespace orbix {

struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};

Placement Letterbox(double displayAspect, int outputWidth, int outputHeight);

}  // namespace orbix
