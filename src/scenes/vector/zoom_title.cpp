#include "scenes/vector/zoom_title.h"

#include <string_view>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"

namespace amber {
namespace {

constexpr std::int16_t kCardY = 100;
constexpr std::uint16_t kSmallest = 1;
constexpr std::uint16_t kLargest = 10;
constexpr std::uint16_t kStepMs = 30;
constexpr std::uint16_t kHoldMs = 1000;

constexpr ZoomCard kGroupCard = {GroupLetters, GroupLetterX, 6};
constexpr ZoomCard kPresentsCard = {PresentsLetters, PresentsLetterX, 8};

// Letter i of the card at the current size and colour. Each size step moves
// the letter one pixel to the left of its table position.
void OutCardLetter(const ZoomCard& card, std::int16_t i, std::uint16_t size) {
  const std::string_view letter(&card.letters[i], 1);
  OutTextXY(static_cast<std::int16_t>(card.letterX[i] - static_cast<std::int16_t>(size)), kCardY, letter);
}

// One step of a zoom: the letter in white at this size, a pause, and (unless
// it is to stay) the same glyph again in black, which wipes it.
void ZoomStep(const ZoomCard& card, std::int16_t i, std::uint16_t size, bool stays) {
  SetColor(15);
  SetTextStyle(TriplexFont, HorizDir, size);
  OutCardLetter(card, i, size);
  Delay(kStepMs);
  if (!stays) {
    SetColor(0);
    OutCardLetter(card, i, size);
  }
}

void ZoomCardIn(const ZoomCard& card) {
  for (std::int16_t i = 0; i < card.length; ++i)
    for (std::uint16_t size = kSmallest; size <= kLargest; ++size) ZoomStep(card, i, size, size == kLargest);
}

// The first step of each letter lands on the standing letter, so its black
// redraw takes that away too.
void ZoomCardOut(const ZoomCard& card) {
  for (std::int16_t i = 0; i < card.length; ++i)
    for (std::uint16_t size = kLargest; size >= kSmallest; --size) ZoomStep(card, i, size, false);
}

}  // namespace

void ZoomCardInAndOut(const ZoomCard& card) {
  ZoomCardIn(card);
  Delay(kHoldMs);
  ZoomCardOut(card);
}

void ZoomTitle() {
  ZoomCardInAndOut(kGroupCard);
  ZoomCardInAndOut(kPresentsCard);
  SetTextStyle(DefaultFont, HorizDir, 1);
}

}  // namespace amber
