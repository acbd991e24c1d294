#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host/outputs/video_colour.h"
#include "platform/machine/frame.h"
#include "platform/machine/palette.h"

namespace amber::host {

// The picture a recording shows, kept up to date from the machine's
// refreshes: 1280x960 (4:3) in planar Y'CbCr 4:2:0 (I420: the luma plane,
// then the blue and the red colour differences at half size each way), the
// encoder's own format, so nothing converts or scales it after us.
//
// Every mode fills the picture, each source pixel a block of whole output
// pixels, as on the monitor: 640x480 doubled; 320x200 pixels 4 wide, and
// rows 4 or 6 high (the 640x480 screenshot's rows of 2 or 3, doubled); text
// cells 16 wide and 38 or 40 high. Where a mode's rows are not a whole
// number of output rows, they are laid out on pairs of output rows: 4:2:0
// keeps one colour for each 2x2 block, and a block that straddled two rows
// of different colours (every other row boundary of mode 13h's 4.8-row
// rows, laid out evenly) would show each row with a mix of both colours. A
// text screen's unit for this is the cell row, whose glyph lines take 2 or
// 3 output rows each.
//
// Colours go through a 256-entry table made with the BT.709 matrix the
// stream is tagged with, one for each stretch of rows the beam drew in the
// same DAC colours. Only the source rows that changed are converted again,
// unless the mode or the DAC changed.
class RecordingPicture {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 960;
  static constexpr std::size_t kLumaBytes = static_cast<std::size_t>(kWidth) * kHeight;
  static constexpr std::size_t kBytes = kLumaBytes * 3 / 2;

  enum class Change {
    None,      // the same picture as before
    Drawn,     // something on it changed
    NewScene,  // a new mode, or the whole screen one colour: nothing of the old picture is left
  };

  // Black, until the first refresh.
  RecordingPicture();

  // Takes the refresh; the first one is always a new scene.
  Change show(const machine::Frame& frame);

  const std::uint8_t* data() const { return planes_.data(); }
  std::size_t size() const { return planes_.size(); }

 private:
  void layOut(const machine::Frame& frame);
  void takeColours(const machine::Frame& frame);
  void redraw(const std::vector<std::uint8_t>& dirtyRows);
  const YCbCrTable& coloursOf(int sourceRow) const { return tables_[rowTable_[static_cast<std::size_t>(sourceRow)]]; }
  void lumaRow(int sourceRow, std::uint8_t* out) const;
  void chromaRow(int sourceRow, std::uint8_t* cb, std::uint8_t* cr) const;

  std::vector<std::uint8_t> planes_;

  // The refresh shown, and how it lands on the picture.
  bool shownAny_ = false;
  std::uint64_t generation_ = 0;  // the machine's generation of the refresh shown (0: none given)
  int width_ = 0;
  int height_ = 0;
  int biosMode_ = -1;
  std::vector<std::uint8_t> pixels_;  // width_ x height_, always complete
  machine::Palette palette_{};
  std::vector<machine::DacChange> dacChanges_;
  Bt709LimitedColours converter_;
  std::vector<YCbCrTable> tables_;     // the colours of each stretch of rows
  std::vector<std::uint8_t> rowTable_;  // for each source row, its entry in tables_
  int repeat_ = 0;                 // output columns per source column where that is 2 or 4, else 0
  std::vector<int> sourceColumn_;  // for each output column
  std::vector<int> sourceRow_;     // for each output row
  std::vector<std::uint8_t> scratchCb_, scratchCr_;
};

}  // namespace amber::host
