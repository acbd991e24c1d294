#pragma once

namespace amber::host {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle that fits an output of the given size, centred:
// the rest of the output is the black letterbox (or pillarbox).
PixelRect FitFourByThree(int outputWidth, int outputHeight);

// The integer scale the window opens at when none is asked for: the largest
// multiple of 640x480 that fits the usable part of the desktop, at least 1.
int DefaultScale(int usableWidth, int usableHeight);

}  // namespace amber::host
