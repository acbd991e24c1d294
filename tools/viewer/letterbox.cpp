/*
 * Fits a shape into an output area by filling the limiting side and centring the other: 4:3 in
 * 1920x1080 becomes 1440x1080 at x = 240.
 */
#include "letterbox.h"

#include <cmath>

namespace orbix {

Placement Letterbox(double displayAspect, int outputWidth, int outputHeight) {
  Placement p;
  // Written as a negation so that NaN is refused too, giving an empty placement.
  if (outputWidth <= 0 || outputHeight <= 0 || !(displayAspect > 0.0)) return p;
  const double outputAspect = static_cast<double>(outputWidth) / outputHeight;
  if (displayAspect >= outputAspect) {
    p.width = outputWidth;
    p.height = static_cast<int>(std::lround(outputWidth / displayAspect));
  } else {
    p.height = outputHeight;
    p.width = static_cast<int>(std::lround(outputHeight * displayAspect));
  }
  if (p.width < 1) p.width = 1;
  if (p.height < 1) p.height = 1;
  p.x = (outputWidth - p.width) / 2;
  p.y = (outputHeight - p.height) / 2;
  return p;
}

}  // namespace orbix
