#pragma once
// The opening title cards: the group name, then "Presents", each zoomed in
// letter by letter in the triplex font, held, and zoomed away again.
#include <cstdint>

namespace amber {

// One title card: its letters, the x position of each letter, and how many.
struct ZoomCard {
  const char* letters;
  const std::int16_t* letterX;
  std::int16_t length;
};

inline constexpr char GroupLetters[6] = {'K', 'a', 'l', 'v', 'e', 'x'};
inline constexpr std::int16_t GroupLetterX[6] = {106, 159, 212, 265, 318, 371};

inline constexpr char PresentsLetters[8] = {'P', 'r', 'e', 's', 'e', 'n', 't', 's'};
inline constexpr std::int16_t PresentsLetterX[8] = {60, 120, 180, 240, 300, 360, 420, 480};

// Zooms one card in, holds it for a second and zooms it out again.
void ZoomCardInAndOut(const ZoomCard& card);

// Both cards, group name first. Leaves the screen black, colour 0 and the
// 8x8 font at size 1 selected.
void ZoomTitle();

}  // namespace amber
