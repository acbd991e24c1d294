#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine/beam.h"
#include "platform/machine/clock.h"
#include "platform/machine/frame.h"
#include "platform/machine/palette.h"
#include "platform/machine/video_mode.h"

namespace amber::machine {

struct TextCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

// The VGA card: one active mode, its memory, the DAC and the beam that scans
// them out to the screen. Graphics writes land in the active mode's memory
// whatever mode the caller believes in; outside that memory they are dropped.
// Every write first lets the beam catch up with the clock, so that the rows
// it has drawn keep what memory held when it drew them.
class VideoAdapter {
 public:
  explicit VideoAdapter(const VirtualClock& clock);
  VideoAdapter(const VideoAdapter&) = delete;
  VideoAdapter& operator=(const VideoAdapter&) = delete;

  // A BIOS mode set: clears the mode's memory, loads its default DAC colours,
  // homes the text cursor. With `keepMemory` (the no-clear bit) the memory
  // and the cursor stay as they were; the colours are loaded all the same.
  // (The machine starts the new mode's refresh.)
  void setMode(int biosMode, bool keepMemory = false);
  int biosMode() const { return mode_->biosMode; }
  const ModeInfo& mode() const { return *mode_; }
  bool inGraphicsMode() const { return mode_->graphics; }

  // Pixel memory of the active graphics mode (0x0 in text mode).
  int surfaceWidth() const { return mode_->graphics ? mode_->width : 0; }
  int surfaceHeight() const { return mode_->graphics ? mode_->height : 0; }
  bool onSurface(int x, int y) const {
    return x >= 0 && y >= 0 && x < surfaceWidth() && y < surfaceHeight();
  }
  void writePixel(int x, int y, std::uint8_t colour) {
    if (!onSurface(x, y)) return;
    beforeWrite();
    pixels_[static_cast<std::size_t>(y * mode_->width + x)] = colour & colourMask_;
  }
  std::uint8_t readPixel(int x, int y) const {
    return onSurface(x, y) ? pixels_[static_cast<std::size_t>(y * mode_->width + x)] : 0;
  }
  // Fills x0..x1 inclusive on row y, clipped to the surface.
  void fillSpan(int y, int x0, int x1, std::uint8_t colour);
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // Text memory of mode 3 (kept while graphics modes run; a mode-3 set clears it).
  const TextCell& cell(int column, int row) const {
    return text_[static_cast<std::size_t>(row * kTextColumns + column)];
  }
  void setCell(int column, int row, TextCell cell) {
    beforeWrite();
    TextCell& c = text_[static_cast<std::size_t>(row * kTextColumns + column)];
    const int blinking = ((cell.attr & kBlinkBit) != 0) - ((c.attr & kBlinkBit) != 0);
    blinkingCells_ += blinking;
    blinkingInRow_[static_cast<std::size_t>(row)] += blinking;
    c = cell;
  }
  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }
  void setCursor(int column, int row) {
    beforeWrite();
    cursorColumn_ = column;
    cursorRow_ = row;
  }

  const Palette& dac() const { return dac_; }
  // One DAC register, taking effect at once: rows the beam has yet to draw
  // in this refresh show the new colour.
  void setDac(std::uint8_t index, Rgb6 colour);

  Beam& beam() { return beam_; }
  const Beam& beam() const { return beam_; }

  // Counts every change to what the screen shows: video memory, the text
  // buffer and cursor, the DAC, the mode. The same count means the same
  // memory.
  std::uint64_t generation() const { return generation_; }
  // What the picture of refresh `refresh` depends on besides memory: in text
  // mode, whether the cursor and the blinking characters are shown (0 when
  // nothing on the screen blinks), two bits; 0 in graphics modes.
  unsigned blinkPhase(std::uint64_t refresh) const;
  // Whether scan line `line` of the text screen changes with the blink phase
  // (the cursor's lines, a row with blinking characters); never in graphics
  // modes.
  bool lineShowsBlinkPhase(int line) const;

  // Row `row` of the picture as memory holds it now, at the mode's width:
  // a pixel row, or one scan line of the text screen (blink and cursor as in
  // refresh number `refresh`).
  void scanRow(int row, std::uint64_t refresh, std::uint8_t* out) const;
  // The whole picture as memory holds it now, in the DAC colours of now.
  void composeFrame(Frame& out, Nanos time, std::uint64_t number) const;

 private:
  bool cursorOnScreen() const {
    return cursorColumn_ >= 0 && cursorColumn_ < kTextColumns && cursorRow_ >= 0 && cursorRow_ < kTextRows;
  }
  static constexpr std::uint8_t kBlinkBit = 0x80;
  // Every write lets the beam catch up first, then counts as a change.
  void beforeWrite() {
    beam_.catchUp(clock_.now());
    ++generation_;
  }
  void scanTextLine(int line, std::uint64_t refresh, std::uint8_t* out) const;

  const VirtualClock& clock_;
  const ModeInfo* mode_;
  std::uint8_t colourMask_ = 0xFF;
  std::vector<std::uint8_t> pixels_;
  std::array<TextCell, kTextColumns * kTextRows> text_{};
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  Palette dac_{};
  std::uint64_t generation_ = 1;
  int blinkingCells_ = 0;  // text cells with the blink attribute
  std::array<int, kTextRows> blinkingInRow_{};
  Beam beam_;
};

}  // namespace amber::machine
