#pragma once
// The drawing settings of the library, as InitGraph and SetGraphMode leave
// them: white lines and text, solid white fill, solid one-pixel lines, the
// 8x8 font at size 1 (horizontal, justified left/top), the current position
// at the origin, clipping to the screen.
#include <cstdint>

#include "platform/graph/text/text_style.h"

namespace amber::graph {

struct DrawingState {
  std::uint16_t colour = 15;
  int lineThickness = 1;       // 1 or 3; lines are always solid
  int fillPattern = 1;         // 0 empty (background colour), 1 solid
  std::uint16_t fillColour = 15;
  TextStyle text;
  std::int16_t x = 0;          // the current position
  std::int16_t y = 0;
  bool clipping = true;
};

}  // namespace amber::graph
