#pragma once
#include <cstdint>
#include <vector>

namespace amber::host {

// Something the host draws over the picture in the window (the player's
// timeline), never part of the picture itself: straight-alpha ARGB pixels
// (0xAARRGGBB) placed at (x, y) in the window's drawable pixels.
struct OverlayImage {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
  // Counts every change of the contents or the place, so that a presenter
  // can tell an overlay it has already uploaded.
  std::uint64_t generation = 0;
};

}  // namespace amber::host
