#include "platform/host/window/picture_rect.h"

#include <algorithm>

namespace amber::host {

PixelRect FitFourByThree(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  int w = outputWidth;
  int h = outputWidth * 3 / 4;
  if (h > outputHeight) {
    h = outputHeight;
    w = outputHeight * 4 / 3;
  }
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

int DefaultScale(int usableWidth, int usableHeight) {
  // Leave room for the title bar and frame the window manager adds.
  constexpr int kDecoration = 64;
  const int byWidth = usableWidth / 640;
  const int byHeight = (usableHeight - kDecoration) / 480;
  return std::max(1, std::min(byWidth, byHeight));
}

}  // namespace amber::host
