#pragma once
#include <array>
#include <cstdint>
#include <vector>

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

// The VGA card: one active mode, its memory, the DAC and the phosphor of the
// screen. Graphics writes land in the active mode's memory whatever mode the
// caller believes in; outside that memory they are dropped.
class VideoAdapter {
 public:
  VideoAdapter();

  // A BIOS mode set: clears the mode's memory, loads its default DAC colours,
  // homes the text cursor.
  void setMode(int biosMode);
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
    const auto i = static_cast<std::size_t>(y * mode_->width + x);
    colour &= colourMask_;
    pixels_[i] = colour;
    if (colour != 0 && glowArmed_) glow_[i] = colour;
  }
  std::uint8_t readPixel(int x, int y) const {
    return onSurface(x, y) ? pixels_[static_cast<std::size_t>(y * mode_->width + x)] : 0;
  }
  // Fills x0..x1 inclusive on row y, clipped to the surface.
  void fillSpan(int y, int x0, int x1, std::uint8_t colour);
  // Fills the whole surface with colour 0.
  void clearSurface();
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // Text memory of mode 3 (kept while graphics modes run; a mode-3 set clears it).
  TextCell& cell(int column, int row) { return text_[static_cast<std::size_t>(row * kTextColumns + column)]; }
  const TextCell& cell(int column, int row) const {
    return text_[static_cast<std::size_t>(row * kTextColumns + column)];
  }
  int cursorColumn() const { return cursorColumn_; }
  int cursorRow() const { return cursorRow_; }
  void setCursor(int column, int row) {
    cursorColumn_ = column;
    cursorRow_ = row;
  }

  Palette& dac() { return dac_; }
  const Palette& dac() const { return dac_; }

  // Builds the picture of one refresh: each pixel shows the last non-zero index
  // it held since the previous refresh (0 if none), in the DAC colours of now.
  // The phosphor is only tracked for refreshes someone will look at: `armNext`
  // says whether the refresh after this one is wanted.
  void composeFrame(Frame& out, Nanos time, std::uint64_t number);
  void armPhosphor(bool armNext);
  bool phosphorArmed() const { return glowArmed_; }

 private:
  void renderText(Frame& out, Nanos time) const;

  const ModeInfo* mode_;
  std::uint8_t colourMask_ = 0xFF;
  bool glowArmed_ = false;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t> glow_;
  std::array<TextCell, kTextColumns * kTextRows> text_{};
  int cursorColumn_ = 0;
  int cursorRow_ = 0;
  Palette dac_{};
};

}  // namespace amber::machine
