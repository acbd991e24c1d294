#pragma once
// The fractal plasma: a title card, then a midpoint-displacement cloud in
// 320x200x256 that flows for 700 frames of palette rotation.
#include <cstdint>

namespace amber {

// Animation counters; zero at program start and never reset, so the scene's
// 700 frames count from zero on its one run.
extern std::int16_t PlasmaFrame;
extern std::int16_t PlasmaShift;

void PlasmaScene();

// Fills the inside of a rectangle whose four corners are already set, by
// recursive midpoint displacement; stops as soon as a key is waiting.
void SubdivideRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
// Sets the point (xm, ym) between the ends of an edge, unless it is set already.
void SetEdgeMidpoint(std::int16_t xa, std::int16_t ya, std::int16_t xm, std::int16_t ym, std::int16_t xb,
                     std::int16_t yb);
// The level a displaced edge midpoint gets for the real value v: kept in 1..192.
std::uint8_t EdgeLevel(double v);

}  // namespace amber
