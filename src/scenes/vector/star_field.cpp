#include "scenes/vector/star_field.h"

#include <cstdint>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"

namespace amber {
namespace {

constexpr std::int16_t kFrames = 300;
constexpr std::int16_t kStars = 60;
// Every star is pushed one pixel away from this point; it is the middle of
// the 640x480 screen whatever the library reports.
constexpr std::int16_t kCentreX = 320;
constexpr std::int16_t kCentreY = 240;

}  // namespace

void StarsTitle() {
  ClearDevice();
  SetTextStyle(TriplexFont, HorizDir, 6);
  SetColor(15);
  const auto x = static_cast<std::int16_t>(Trunc(GetMaxX() / 4.0));
  const auto y = static_cast<std::int16_t>(Trunc(GetMaxY() / 4.0));
  OutTextXY(x, y, "Awesome Stars");
  Delay(1000);
}

void StarField() {
  PointType stars[kStars];
  ClearDevice();
  for (std::int16_t frame = 1; frame <= kFrames; ++frame) {
    for (PointType& star : stars) {
      star.x = Random(GetMaxX());
      star.y = Random(GetMaxY());
    }
    for (PointType& star : stars) {
      star.x = static_cast<std::int16_t>(star.x >= kCentreX ? star.x + 1 : star.x - 1);
      star.y = static_cast<std::int16_t>(star.y >= kCentreY ? star.y + 1 : star.y - 1);
      PutPixel(star.x, star.y, 15);
    }
    for (const PointType& star : stars) PutPixel(star.x, star.y, 0);
  }
}

}  // namespace amber
