#pragma once
// The DAC's 256 registers turned into the pixels of an output: whatever a
// front-end draws or writes, a frame's colour indices are looked up in such a
// table, one lookup a pixel, the table made afresh whenever the colours move.
#include <array>
#include <cstdint>

#include "platform/machine/frame.h"
#include "platform/machine/palette.h"

namespace amber::host {

template <typename Pixel>
using PaletteTable = std::array<Pixel, 256>;

// Fills table with colour(r, g, b) for every register, its 6-bit levels
// widened to 8 bits as the adapter shows them.
template <typename Pixel, typename Colour>
void FillPaletteTable(const machine::Palette& palette, PaletteTable<Pixel>& table, Colour&& colour) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const machine::Rgb6 c = palette[i];
    table[i] = colour(machine::Expand6To8(c.r), machine::Expand6To8(c.g), machine::Expand6To8(c.b));
  }
}

// 8-bit components packed as 0x00RRGGBB, the pixels the window's scaler works in.
constexpr std::uint32_t PackXrgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | std::uint32_t{b};
}

// A frame's table row by row, in the DAC colours the beam drew each row in:
// start at the top and ask for the rows in order.
template <typename Pixel, typename Colour>
class RowPaletteTable {
 public:
  RowPaletteTable(const machine::Frame& frame, Colour colour) : rows_(frame), colour_(colour) {}

  // Moves on to `row`; true when the table changed (always for the first row
  // asked about).
  bool moveTo(int row) {
    if (!rows_.moveTo(row)) return false;
    FillPaletteTable(rows_.colours(), table_, colour_);
    return true;
  }
  const PaletteTable<Pixel>& table() const { return table_; }

 private:
  machine::RowColours rows_;
  Colour colour_;
  PaletteTable<Pixel> table_{};
};

}  // namespace amber::host
