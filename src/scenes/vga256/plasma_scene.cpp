/*
 * Builds a cloud of colour indices by recursive midpoint displacement, then makes it flow by
 * rotating the palette under the finished picture. Video memory is the only height map: levels are
 * read back from the screen and 0 means not yet set. The mode switch, which clears the screen,
 * therefore has to come before the four corners, and the corners before SubdivideRect.
 */
#include "scenes/vga256/plasma_scene.h"

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vga256/vga256.h"

namespace amber {

std::int16_t PlasmaFrame = 0;
std::int16_t PlasmaShift = 0;

namespace {

constexpr std::int16_t kRight = 319;
constexpr std::int16_t kBottom = 199;
constexpr std::int16_t kLevels = 192;  // heights 1..192, one per wheel colour
constexpr double kRoughness = 1.0;
constexpr std::int16_t kFrames = 700;
constexpr std::int16_t kShiftCycle = 150;

std::int16_t Distance(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(a > b ? a - b : b - a);
}

}  // namespace

std::uint8_t EdgeLevel(double v) {
  if (v < 1) v = 1;
  // Values between 192 and 193 truncate to 192 anyway. The floor of 1 above keeps a set point from
  // looking unset.
  if (v >= kLevels + 1) v = kLevels;
  return static_cast<std::uint8_t>(v);  // toward zero
}

void SetEdgeMidpoint(std::int16_t xa, std::int16_t ya, std::int16_t xm, std::int16_t ym, std::int16_t xb,
                     std::int16_t yb) {
  // A neighbouring rectangle that shares this edge may have set the point already; keeping its
  // value avoids a seam.
  if (PixelAt(xm, ym) != 0) return;
  const int d = Distance(xa, xb) + Distance(ya, yb);
  const double r = RandomReal();
  // The displacement shrinks with the edge: up to 159.5 either way for the top edge, where d is
  // 319, but at most 1 where d is 2.
  const double v = (PixelAt(xa, ya) + PixelAt(xb, yb)) / 2.0 + (r - 0.5) * d * kRoughness;
  PlotPixel(xm, ym, EdgeLevel(v));
}

void SubdivideRect(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  // The key is not read here, so calls still pending return at this same check, and points not
  // reached keep index 0.
  if (KeyPressed()) return;
  if (x2 - x1 < 2 && y2 - y1 < 2) return;
  const auto xm = static_cast<std::int16_t>((x1 + x2) / 2);
  const auto ym = static_cast<std::int16_t>((y1 + y2) / 2);

  SetEdgeMidpoint(x1, y1, xm, y1, x2, y1);
  SetEdgeMidpoint(x2, y1, x2, ym, x2, y2);
  SetEdgeMidpoint(x1, y2, xm, y2, x2, y2);
  SetEdgeMidpoint(x1, y1, x1, ym, x1, y2);

  if (PixelAt(xm, ym) == 0) {
    const int sum = PixelAt(x1, y1) + PixelAt(x2, y1) + PixelAt(x2, y2) + PixelAt(x1, y2);
    PlotPixel(xm, ym, static_cast<std::uint8_t>(sum / 4.0));
  }

  SubdivideRect(x1, y1, xm, ym);
  SubdivideRect(xm, y1, x2, ym);
  SubdivideRect(xm, ym, x2, y2);
  SubdivideRect(x1, ym, xm, y2);
}

void PlasmaScene() {
  ClearDevice();
  SetColor(15);
  MoveTo(200, 240);
  SetTextStyle(0, 0, 5);
  OutText("Plasma");
  Delay(1000);

  SetMode13h();
  BuildPaletteRamp();
  UploadPalette(PaletteRamp);
  Randomize();

  PlotPixel(0, 0, static_cast<std::uint8_t>(Random(kLevels) + 1));
  PlotPixel(kRight, 0, static_cast<std::uint8_t>(Random(kLevels) + 1));
  PlotPixel(kRight, kBottom, static_cast<std::uint8_t>(Random(kLevels) + 1));
  PlotPixel(0, kBottom, static_cast<std::uint8_t>(Random(kLevels) + 1));
  SubdivideRect(0, 0, kRight, kBottom);

  do {
    // Each call turns the already turned table further, so the flow speeds up until PlasmaShift
    // wraps to 0.
    RotatePalette(PaletteRamp, 1, kLevels, PlasmaShift);
    ++PlasmaShift;
    if (PlasmaShift >= kShiftCycle) PlasmaShift = 0;
    ++PlasmaFrame;
  } while (PlasmaFrame < kFrames);
}

}  // namespace amber
