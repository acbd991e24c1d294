/*
 * Holds the display memory, either one colour index per pixel or a grid of text cells, and turns
 * it into rows of colour indices. Drawing and DAC writes call beforeWrite() ahead of the change,
 * and the beam is told of a new DAC colour afterwards. Rows are read one at a time through
 * scanRow() or all together through composeFrame(), with the refresh number deciding whether the
 * cursor and blinking characters show.
 */
#include "platform/machine/video_adapter.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/bitmap_font.h"

namespace amber::machine {
namespace {

// One byte per pixel at 640x480; a narrower mode packs its rows at its own width from the start.
constexpr std::size_t kPixelMemory = 640 * 480;
constexpr std::uint8_t kBlankAttr = 0x07;

// Blink and cursor timing of the text mode, in refreshes: characters with the
// blink attribute toggle every 16 refreshes, the cursor every 8.
constexpr std::uint64_t kBlinkHalfPeriod = 16;
constexpr std::uint64_t kCursorHalfPeriod = 8;
// The cursor is an underline on the last two lines of its cell.
constexpr int kCursorFirstLine = 14;

// For each row of eight glyph dots, a byte per dot: 0xFF where the dot is
// lit, 0 where not, in the order the dots are shown, so that a cell's eight
// pixels are picked from its two colours at once.
const std::array<std::uint64_t, 256>& DotMasks() {
  static const std::array<std::uint64_t, 256> masks = [] {
    std::array<std::uint64_t, 256> m{};
    for (int bits = 0; bits < 256; ++bits) {
      std::uint8_t bytes[8];
      for (int x = 0; x < 8; ++x) bytes[x] = (bits & (0x80 >> x)) ? 0xFF : 0x00;
      // Copying bytes keeps the leftmost dot first in memory on hosts of either byte order.
      std::memcpy(&m[static_cast<std::size_t>(bits)], bytes, 8);
    }
    return m;
  }();
  return masks;
}

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;

}  // namespace

VideoAdapter::VideoAdapter(const VirtualClock& clock)
    : clock_(clock), mode_(&ModeInfoFor(kModeText80x25)), pixels_(kPixelMemory, 0), beam_(*this) {
  setMode(kModeText80x25);
}

// The DAC is reloaded even when memory is kept, but the cursor then stays where it was. Clearing
// the text must also zero both blink counts, which mirror the cells' attributes.
void VideoAdapter::setMode(int biosMode, bool keepMemory) {
  ++generation_;
  mode_ = &ModeInfoFor(biosMode);
  if (mode_->graphics) {
    colourMask_ = mode_->biosMode == kMode640x480x16 ? 0x0F : 0xFF;
    if (!keepMemory) std::fill(pixels_.begin(), pixels_.end(), 0);
    dac_ = mode_->biosMode == kMode320x200x256 ? DefaultPalette256() : DefaultPalette16();
  } else {
    if (!keepMemory) {
      text_.fill(TextCell{' ', kBlankAttr});
      blinkingCells_ = 0;
      blinkingInRow_.fill(0);
    }
    dac_ = DefaultPalette16();
  }
  if (keepMemory) return;
  cursorColumn_ = 0;
  cursorRow_ = 0;
}

// Both ends are inclusive and may come in either order. A span from -5 to 3 is clipped to four
// pixels; one wholly outside returns before beforeWrite(). In the 16-colour mode, colour 0x1F is
// stored as 0x0F.
void VideoAdapter::fillSpan(int y, int x0, int x1, std::uint8_t colour) {
  if (y < 0 || y >= surfaceHeight()) return;
  if (x0 > x1) std::swap(x0, x1);
  x0 = std::max(x0, 0);
  x1 = std::min(x1, surfaceWidth() - 1);
  if (x0 > x1) return;
  beforeWrite();
  const auto start = static_cast<std::size_t>(y * mode_->width + x0);
  std::memset(&pixels_[start], colour & colourMask_, static_cast<std::size_t>(x1 - x0 + 1));
}

void VideoAdapter::setDac(std::uint8_t index, Rgb6 colour) {
  // Rewriting the same colour is no change, so the beam hears nothing of it.
  if (dac_[index] == colour) return;
  beforeWrite();
  dac_[index] = colour;
  beam_.dacWritten(index, colour);
}

// Bit 0 is the cursor, bit 1 the blinking characters, each set only if there is one to show. With
// both present, refreshes 0, 8, 16 and 24 give 3, 2, 1 and 0.
unsigned VideoAdapter::blinkPhase(std::uint64_t refresh) const {
  if (mode_->graphics) return 0;
  const unsigned cursor = cursorOnScreen() && (refresh / kCursorHalfPeriod) % 2 == 0 ? 1u : 0u;
  const unsigned blink = blinkingCells_ > 0 && (refresh / kBlinkHalfPeriod) % 2 == 0 ? 2u : 0u;
  return cursor | blink;
}

// One blinking cell marks all the lines of its text row, even those where its glyph is empty.
bool VideoAdapter::lineShowsBlinkPhase(int line) const {
  if (mode_->graphics) return false;
  const int row = line / kCellHeight;
  if (row < 0 || row >= kTextRows) return false;
  if (blinkingInRow_[static_cast<std::size_t>(row)] > 0) return true;
  return row == cursorRow_ && cursorOnScreen() && line % kCellHeight >= kCursorFirstLine;
}

void VideoAdapter::scanRow(int row, std::uint64_t refresh, std::uint8_t* out) const {
  if (mode_->graphics) {
    std::memcpy(out, &pixels_[static_cast<std::size_t>(row * mode_->width)], static_cast<std::size_t>(mode_->width));
  } else {
    scanTextLine(row, refresh, out);
  }
}

// The blink phase goes into the generation, so a frame's generation also reflects what the refresh
// number shows or hides.
void VideoAdapter::composeFrame(Frame& out, Nanos time, std::uint64_t number) const {
  out.width = mode_->width;
  out.height = mode_->height;
  out.biosMode = mode_->biosMode;
  out.refreshHz = mode_->refreshHz;
  out.time = time;
  out.number = number;
  out.palette = dac_;
  out.dacChanges.clear();
  out.generation = Beam::GenerationOf(generation_, blinkPhase(number));
  out.pixels.resize(static_cast<std::size_t>(out.width * out.height));
  for (int row = 0; row < out.height; ++row)
    scanRow(row, number, out.pixels.data() + static_cast<std::size_t>(row * out.width));
}

void VideoAdapter::scanTextLine(int line, std::uint64_t refresh, std::uint8_t* out) const {
  const BitmapFont& font = Font8x16();
  const bool blinkOn = (refresh / kBlinkHalfPeriod) % 2 == 0;
  const bool cursorOn = (refresh / kCursorHalfPeriod) % 2 == 0;
  const int row = line / kCellHeight;
  const int y = line % kCellHeight;
  const int glyphLine = y * font.height / kCellHeight;
  const std::array<std::uint64_t, 256>& masks = DotMasks();
  for (int col = 0; col < kTextColumns; ++col) {
    const TextCell& c = cell(col, row);
    const std::uint8_t fg = c.attr & 0x0F;
    // Bit 7 is the blink flag, which leaves three bits for the background: 0x9F is colour 15 on 1,
    // blinking.
    const std::uint8_t bg = (c.attr >> 4) & 0x07;
    const bool hidden = (c.attr & 0x80) && !blinkOn;
    // Line-drawing characters carry their eighth column into the ninth.
    const bool extend = c.ch >= 0xC0 && c.ch <= 0xDF;
    const std::uint8_t bits = hidden ? 0 : font.row(c.ch, glyphLine);
    std::uint8_t* dst = out + col * kCellWidth;
    const std::uint64_t lit = masks[bits];
    // The multiplication copies a colour into all eight bytes; it is at most 15, so nothing
    // carries between them.
    const std::uint64_t dots = (lit & (fg * kEveryByte)) | (~lit & (bg * kEveryByte));
    std::memcpy(dst, &dots, 8);
    dst[8] = (extend && (bits & 0x01)) ? fg : bg;
  }
  // Drawn after the glyphs so that it covers them, in the cell's foreground colour and without the
  // ninth column.
  if (cursorOn && y >= kCursorFirstLine && row == cursorRow_ && cursorOnScreen()) {
    std::uint8_t* dst = out + cursorColumn_ * kCellWidth;
    std::fill(dst, dst + 8, static_cast<std::uint8_t>(cell(cursorColumn_, cursorRow_).attr & 0x0F));
  }
}

}  // namespace amber::machine
