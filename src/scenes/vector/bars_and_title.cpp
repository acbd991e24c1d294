#include "scenes/vector/bars_and_title.h"

#include <string_view>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"

namespace amber {
namespace {

constexpr std::int16_t kPasses = 15;
constexpr std::int16_t kNumeralNext = 13;   // next reveal: the numeral comes next
constexpr std::int16_t kAllRevealed = -3;   // next reveal: nothing left to reveal

constexpr std::int16_t kTitleY = 350;
constexpr std::int16_t kNumeralY = 400;
constexpr std::uint16_t kRevealSizes = 6;
constexpr std::uint16_t kRevealStepMs = 30;

// The bars: 21 rows each, 30 rows apart, as row offsets from the sweep
// position, counted in the direction of travel, so the red bar leads. The red
// bar's black rectangle also takes the ten rows on either side of it.
constexpr std::int16_t kBarSpacing = 30;
constexpr std::uint16_t kBarColour[3] = {2, 1, 4};
constexpr std::int16_t kBarNear[3] = {0, kBarSpacing, 2 * kBarSpacing};
constexpr std::int16_t kBarFar[3] = {20, kBarSpacing + 20, 2 * kBarSpacing + 20};
constexpr std::int16_t kBlackNear[3] = {0, kBarSpacing, kBarSpacing + 20};
constexpr std::int16_t kBlackFar[3] = {20, kBarSpacing + 20, 3 * kBarSpacing};
constexpr std::uint16_t kBarShowMs = 7;

constexpr std::int16_t kDown = 1;
constexpr std::int16_t kUp = -1;

// The bars drawn at sweep position y, shown for a moment, then blacked out.
void SweepStep(std::int16_t y, std::int16_t direction) {
  const std::int16_t right = GetMaxX();
  for (int b = 0; b < 3; ++b) {
    SetFillStyle(SolidFill, kBarColour[b]);
    Bar(0, static_cast<std::int16_t>(y + direction * kBarNear[b]), right,
        static_cast<std::int16_t>(y + direction * kBarFar[b]));
  }
  Delay(kBarShowMs);
  SetFillStyle(SolidFill, 0);
  for (int b = 0; b < 3; ++b)
    Bar(0, static_cast<std::int16_t>(y + direction * kBlackNear[b]), right,
        static_cast<std::int16_t>(y + direction * kBlackFar[b]));
}

// The bars stop only on every fifth row.
bool OnSweepGrid(std::int16_t y) {
  const double fifth = y / 5.0;
  return fifth == static_cast<double>(Trunc(fifth));
}

void SweepDown() {
  const std::int16_t lowest = static_cast<std::int16_t>(GetMaxY() - 200);
  for (std::int16_t y = 0; y <= lowest; ++y)
    if (OnSweepGrid(y)) SweepStep(y, kDown);
}

void SweepUp() {
  const std::int16_t lowest = static_cast<std::int16_t>(GetMaxY() - 200);
  for (std::int16_t y = lowest; y >= 0; --y)
    if (OnSweepGrid(y)) SweepStep(y, kUp);
}

// One character grows through the sizes, its left edge moving a pixel to the
// left per size; every size but the last is drawn over in black again.
void ZoomCharacter(const char& character, std::int16_t x, std::int16_t y) {
  const std::string_view text(&character, 1);
  for (std::uint16_t size = 1; size <= kRevealSizes; ++size) {
    const std::int16_t left = static_cast<std::int16_t>(x - static_cast<std::int16_t>(size));
    SetColor(15);
    SetTextStyle(TriplexFont, HorizDir, size);
    OutTextXY(left, y, text);
    Delay(kRevealStepMs);
    if (size < kRevealSizes) {
      SetColor(0);
      OutTextXY(left, y, text);
    }
  }
}

}  // namespace

void RevealTitleLetter(std::int16_t index) {
  if (index == kNumeralNext) {
    for (int i = 0; i < 3; ++i) ZoomCharacter(NumeralLetters[i], NumeralLetterX[i], kNumeralY);
  } else if (index >= 0 && index < kNumeralNext) {
    ZoomCharacter(TitleLetters[index], TitleLetterX[index], kTitleY);
  }
}

void BarsAndTitle() {
  std::int16_t nextReveal = 0;
  std::int16_t pass = 0;
  do {
    ++pass;
    SweepDown();
    if (nextReveal > kAllRevealed && nextReveal < kNumeralNext) {
      RevealTitleLetter(nextReveal);
      ++nextReveal;
    } else if (nextReveal != kAllRevealed) {
      RevealTitleLetter(kNumeralNext);
      nextReveal = kAllRevealed;
    }
    SweepUp();
  } while (pass < kPasses);
}

}  // namespace amber
