#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/palette.h"

namespace amber::machine {

// A DAC register written while the beam was drawing the picture: the rows
// from `row` down show the new colour, the rows above it the old one.
struct DacChange {
  int row = 0;
  std::uint8_t index = 0;
  Rgb6 colour;
  friend bool operator==(const DacChange&, const DacChange&) = default;
};

// One refresh of the emulated display as the adapter hands it to a front-end:
// colour indices at the mode's own size, each row as the beam found video
// memory when it drew that row, and the DAC as it stood for the first row,
// with the changes made while the beam went down the picture.
struct Frame {
  int width = 0;
  int height = 0;
  int biosMode = 3;
  double refreshHz = 70.0;
  Nanos time = 0;            // virtual time of the handover, at the end of the last visible line
  std::uint64_t number = 0;  // refreshes since the machine started
  std::vector<std::uint8_t> pixels;
  Palette palette{};
  std::vector<DacChange> dacChanges;  // in the order of their rows
  // Two frames of one machine with the same non-zero generation show the
  // same picture (pixels and colours); 0 says nothing, compare them.
  std::uint64_t generation = 0;

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  // The colour the pixel showed, in the DAC colours of its row.
  Rgb6 colourAt(int x, int y) const {
    Rgb6 c = palette[at(x, y)];
    for (const DacChange& change : dacChanges)
      if (change.row <= y && change.index == at(x, y)) c = change.colour;
    return c;
  }
};

// The DAC colours of a frame row by row, for turning its indices into
// colours: start at the top and ask for the rows in order.
class RowColours {
 public:
  explicit RowColours(const Frame& frame) : frame_(frame), colours_(frame.palette) {}

  // Moves on to `row`; true when its colours differ from those of the rows
  // before it (always for the first row asked about).
  bool moveTo(int row) {
    bool changed = first_;
    first_ = false;
    while (next_ < frame_.dacChanges.size() && frame_.dacChanges[next_].row <= row) {
      const DacChange& change = frame_.dacChanges[next_++];
      colours_[change.index] = change.colour;
      changed = true;
    }
    return changed;
  }
  const Palette& colours() const { return colours_; }

 private:
  const Frame& frame_;
  Palette colours_;
  std::size_t next_ = 0;
  bool first_ = true;
};

}  // namespace amber::machine
