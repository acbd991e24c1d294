#include "picture.h"

namespace orbix {

double DisplayAspectFor(int width, int height) {
  struct ModeSize {
    int width, height;
  };
  // 320x200 and 640x200 (CGA/VGA), 640x350 (EGA), 640x400 and 720x400 (text).
  constexpr ModeSize FourThreeModes[] = {{320, 200}, {640, 200}, {640, 350}, {640, 400}, {720, 400}};
  for (const ModeSize& m : FourThreeModes)
    if (m.width == width && m.height == height) return 4.0 / 3.0;
  return height > 0 ? static_cast<double>(width) / height : 1.0;
}

}  // namespace orbix
