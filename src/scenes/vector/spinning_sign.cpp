#include "scenes/vector/spinning_sign.h"

#include <cstdint>
#include <string_view>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"

namespace amber {

namespace {

constexpr std::string_view LongCaption = "Real 3D Vectors";
constexpr std::string_view ShortCaption = "Rulez!";
constexpr std::string_view GroupName = "Kalvex";
static_assert(LongCaption.size() == 15);
static_assert(ShortCaption.size() == 6);

constexpr std::int16_t CornerCount = 4;
constexpr double Radius = 100.0;
constexpr std::int16_t Depth = 40;  // back square = front square + (Depth, Depth)
constexpr double PhaseStep = 0.05;
constexpr double PhaseEnd = 25.0;
constexpr double DriftStep = 3.0;
constexpr std::uint16_t HoldMs = 500;

constexpr std::uint16_t CaptionColour = 2;   // green
constexpr std::uint16_t EdgeColour = 15;     // white
constexpr std::uint16_t FaceColour = 4;      // red

// Front corners 2 to 4 of the opening frame: the first frame's captions are
// placed from them, so they start where the following frames carry them on.
constexpr PointType OpeningCorners[3] = {{319, 140}, {220, 239}, {319, 338}};

std::int16_t I16(std::int32_t v) { return static_cast<std::int16_t>(v); }

// Offset of a corner from the centre: x goes with the sine, y with the cosine.
std::int16_t OffsetX(double angle, double phase) { return I16(Trunc(Sin(angle + phase) * Radius)); }
std::int16_t OffsetY(double angle, double phase) { return I16(Trunc(Cos(angle + phase) * Radius)); }

PointType CurrentPosition() { return {GetX(), GetY()}; }

PointType Shifted(PointType p, std::int16_t d) { return {I16(p.x + d), I16(p.y + d)}; }

// A real midpoint truncated toward zero.
std::int16_t Midpoint(std::int16_t a, std::int16_t b) { return I16(Trunc((a + b) / 2.0)); }

void DrawCaptions(const SignState& sign) {
  SetColor(CaptionColour);
  MoveTo(Midpoint(sign.f4.x, sign.f1.x), Midpoint(sign.f1.y, sign.f2.y));
  OutText(LongCaption);
  MoveTo(Midpoint(sign.f2.x, sign.f3.x), Midpoint(sign.f4.y, sign.f3.y));
  OutText(ShortCaption);
  MoveTo(Midpoint(sign.f2.x, sign.f4.x), I16(Midpoint(sign.f1.y, sign.f3.y) + 20));
  OutText(GroupName);
}

// Corner step 1: the first corner, its depth edge and the captions. Leaves the
// current position on the first corner.
void FirstCornerBlock(SignState& sign, double cornerAngle) {
  MoveTo(I16(Trunc(sign.centreX) + OffsetX(cornerAngle, sign.phase)),
         I16(Trunc(sign.centreY) + OffsetY(cornerAngle, sign.phase)));
  sign.firstCorner = {I16(Trunc(sign.centreX) + OffsetX(cornerAngle, sign.phase)),
                      I16(Trunc(sign.centreY) + OffsetY(cornerAngle, sign.phase))};
  sign.b1 = Shifted(sign.firstCorner, Depth);
  const PointType saved = CurrentPosition();
  sign.f1 = CurrentPosition();
  // No colour is set here: after the first frame it is the edge colour, in
  // the first frame whatever was in force on entry.
  MoveTo(sign.b1.x, sign.b1.y);
  LineTo(I16(sign.b1.x - Depth), I16(sign.b1.y - Depth));
  DrawCaptions(sign);
  SetColor(EdgeColour);
  MoveTo(saved.x, saved.y);
}

// The depth edge from a back corner to its front corner, returning to where
// the front outline stands.
void DepthEdge(PointType back) {
  const PointType saved = CurrentPosition();
  MoveTo(back.x, back.y);
  LineTo(I16(back.x - Depth), I16(back.y - Depth));
  MoveTo(saved.x, saved.y);
}

// After corner 4: the last front edge, the stand-in depth edge of corner 2
// (opposite corner 4 through the centre) and the back square's outline.
void ClosingBlock(SignState& sign, std::int16_t sx, std::int16_t sy) {
  sign.f4 = CurrentPosition();
  LineTo(sign.firstCorner.x, sign.firstCorner.y);
  sign.b2 = {I16(Trunc(sign.centreX) - sx + Depth), I16(Trunc(sign.centreY) - sy + Depth)};
  const PointType saved = CurrentPosition();
  DepthEdge(sign.b2);
  MoveTo(sign.b1.x, sign.b1.y);
  LineTo(sign.b4.x, sign.b4.y);
  LineTo(sign.b3.x, sign.b3.y);
  LineTo(sign.b2.x, sign.b2.y);
  LineTo(sign.b1.x, sign.b1.y);
  MoveTo(sign.f4.x, sign.f4.y);
  MoveTo(saved.x, saved.y);
}

}  // namespace

SignState SignStartState() {
  SignState sign;
  sign.phase = 0.0;
  sign.centreX = GetMaxX() / 2.0;
  sign.centreY = GetMaxY() / 2.0;
  sign.f2 = OpeningCorners[0];
  sign.f3 = OpeningCorners[1];
  sign.f4 = OpeningCorners[2];
  sign.movingLeft = false;
  sign.movingRight = true;
  return sign;
}

void DrawSignFrame(SignState& sign) {
  double cornerAngle = 0.0;
  std::int16_t k = 0;
  ClearDevice();
  while (cornerAngle < 6.28) {
    cornerAngle = cornerAngle + 0.001 + 6.28 / CornerCount;
    if (k == 0) FirstCornerBlock(sign, cornerAngle);
    ++k;
    const std::int16_t sx = OffsetX(cornerAngle, sign.phase);
    const std::int16_t sy = OffsetY(cornerAngle, sign.phase);
    if (k == 3) {
      sign.b3 = {I16(Trunc(sign.centreX) + sx + Depth), I16(Trunc(sign.centreY) + sy + Depth)};
      sign.f2 = CurrentPosition();
      DepthEdge(sign.b3);
    }
    if (k == 4) {
      sign.b4 = {I16(Trunc(sign.centreX) + sx + Depth), I16(Trunc(sign.centreY) + sy + Depth)};
      sign.f3 = CurrentPosition();
      DepthEdge(sign.b4);
    }
    LineTo(I16(Trunc(sign.centreX) + sx), I16(Trunc(sign.centreY) + sy));
    if (k == CornerCount) ClosingBlock(sign, sx, sy);
  }
  sign.phase = sign.phase + PhaseStep;
  SetFillStyle(SolidFill, FaceColour);
  const PointType face[4] = {sign.b1, sign.b4, sign.b3, sign.b2};
  FillPoly(4, face);
}

void DriftSign(SignState& sign) {
  if (sign.b4.x >= GetMaxX()) {
    sign.movingLeft = true;
    sign.movingRight = false;
  }
  if (sign.movingLeft && !sign.movingRight) sign.centreX = sign.centreX - DriftStep;
  if (sign.b4.x <= 0) {
    sign.movingRight = true;
    sign.movingLeft = false;
  }
  if (sign.b4.x < GetMaxX() && sign.movingRight) sign.centreX = sign.centreX + DriftStep;
}

void SpinningSign() {
  SignState sign = SignStartState();
  while (sign.phase < PhaseEnd) {
    DrawSignFrame(sign);
    DriftSign(sign);
  }
  Delay(HoldMs);
}

}  // namespace amber
