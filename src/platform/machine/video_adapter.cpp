#include "platform/machine/video_adapter.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/bitmap_font.h"

namespace amber::machine {
namespace {

constexpr std::size_t kPixelMemory = 640 * 480;
constexpr std::uint8_t kBlankAttr = 0x07;

// Blink and cursor timing of the text mode, in refreshes: characters with the
// blink attribute toggle every 16 refreshes, the cursor every 8.
constexpr std::uint64_t kBlinkHalfPeriod = 16;
constexpr std::uint64_t kCursorHalfPeriod = 8;

}  // namespace

VideoAdapter::VideoAdapter() : mode_(&ModeInfoFor(kModeText80x25)), pixels_(kPixelMemory, 0), glow_(kPixelMemory, 0) {
  setMode(kModeText80x25);
}

void VideoAdapter::setMode(int biosMode) {
  mode_ = &ModeInfoFor(biosMode);
  if (mode_->graphics) {
    colourMask_ = mode_->biosMode == kMode640x480x16 ? 0x0F : 0xFF;
    std::fill(pixels_.begin(), pixels_.end(), 0);
    std::fill(glow_.begin(), glow_.end(), 0);
    dac_ = mode_->biosMode == kMode320x200x256 ? DefaultPalette256() : DefaultPalette16();
  } else {
    text_.fill(TextCell{' ', kBlankAttr});
    dac_ = DefaultPalette16();
  }
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

void VideoAdapter::fillSpan(int y, int x0, int x1, std::uint8_t colour) {
  if (y < 0 || y >= surfaceHeight()) return;
  if (x0 > x1) std::swap(x0, x1);
  x0 = std::max(x0, 0);
  x1 = std::min(x1, surfaceWidth() - 1);
  if (x0 > x1) return;
  colour &= colourMask_;
  const auto start = static_cast<std::size_t>(y * mode_->width + x0);
  const auto count = static_cast<std::size_t>(x1 - x0 + 1);
  std::memset(&pixels_[start], colour, count);
  if (colour != 0 && glowArmed_) std::memset(&glow_[start], colour, count);
}

void VideoAdapter::clearSurface() {
  if (!mode_->graphics) return;
  std::memset(pixels_.data(), 0, static_cast<std::size_t>(mode_->width * mode_->height));
}

void VideoAdapter::armPhosphor(bool armNext) {
  if (armNext && mode_->graphics)
    std::memcpy(glow_.data(), pixels_.data(), static_cast<std::size_t>(mode_->width * mode_->height));
  glowArmed_ = armNext;
}

void VideoAdapter::composeFrame(Frame& out, Nanos time, std::uint64_t number) {
  out.width = mode_->width;
  out.height = mode_->height;
  out.biosMode = mode_->biosMode;
  out.refreshHz = mode_->refreshHz;
  out.time = time;
  out.number = number;
  out.palette = dac_;
  const auto size = static_cast<std::size_t>(out.width * out.height);
  out.pixels.resize(size);
  if (!mode_->graphics) {
    renderText(out, time);
    return;
  }
  // Without tracking (nobody wanted this refresh beforehand) memory is the best
  // picture there is.
  std::memcpy(out.pixels.data(), glowArmed_ ? glow_.data() : pixels_.data(), size);
}

void VideoAdapter::renderText(Frame& out, Nanos /*time*/) const {
  const BitmapFont& font = Font8x16();
  const bool blinkOn = (out.number / kBlinkHalfPeriod) % 2 == 0;
  const bool cursorOn = (out.number / kCursorHalfPeriod) % 2 == 0;
  for (int row = 0; row < kTextRows; ++row) {
    for (int col = 0; col < kTextColumns; ++col) {
      const TextCell& c = cell(col, row);
      const std::uint8_t fg = c.attr & 0x0F;
      const std::uint8_t bg = (c.attr >> 4) & 0x07;
      const bool hidden = (c.attr & 0x80) && !blinkOn;
      // Line-drawing characters carry their eighth column into the ninth.
      const bool extend = c.ch >= 0xC0 && c.ch <= 0xDF;
      for (int y = 0; y < kCellHeight; ++y) {
        std::uint8_t bits = hidden ? 0 : font.row(c.ch, y * font.height / kCellHeight);
        std::uint8_t* dst = &out.pixels[static_cast<std::size_t>((row * kCellHeight + y) * out.width + col * kCellWidth)];
        for (int x = 0; x < 8; ++x) dst[x] = (bits & (0x80 >> x)) ? fg : bg;
        dst[8] = (extend && (bits & 0x01)) ? fg : bg;
      }
    }
  }
  if (cursorOn && cursorColumn_ >= 0 && cursorColumn_ < kTextColumns && cursorRow_ >= 0 && cursorRow_ < kTextRows) {
    const std::uint8_t fg = cell(cursorColumn_, cursorRow_).attr & 0x0F;
    for (int y = 14; y < 16; ++y) {
      std::uint8_t* dst =
          &out.pixels[static_cast<std::size_t>((cursorRow_ * kCellHeight + y) * out.width + cursorColumn_ * kCellWidth)];
      std::fill(dst, dst + 8, fg);
    }
  }
}

}  // namespace amber::machine
