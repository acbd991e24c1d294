#pragma once
// Green, blue and red bars sweeping down the upper screen and back up, fifteen
// times, while the title and its numeral grow into place below them.
#include <cstdint>

namespace amber {

inline constexpr char TitleLetters[13] = {'A', 'm', 'b', 'e', 'r', ' ', 'H', 'o', 'r', 'i', 'z', 'o', 'n'};
inline constexpr std::int16_t TitleLetterX[13] = {37, 74, 111, 148, 185, 222, 259, 296, 333, 370, 407, 444, 481};

inline constexpr char NumeralLetters[3] = {'I', 'I', 'I'};
inline constexpr std::int16_t NumeralLetterX[3] = {200, 280, 360};

// 0..12: zooms title character `index` into its place on the title row;
// 13: zooms the three numeral characters, one after the other, below it.
void RevealTitleLetter(std::int16_t index);

// Starts on whatever the screen shows (the black of the title cards). Leaves
// colour 15, triplex at size 6 and a solid fill in colour 0.
void BarsAndTitle();

}  // namespace amber
