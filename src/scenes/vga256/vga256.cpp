/*
 * Switches to mode 13h, accesses its pixels directly and rotates the colour table behind them.
 * Scenes set the mode first, then build, upload and rotate the table; pixels hold only indices, so
 * an upload recolours the picture without redrawing it.
 */
#include "scenes/vga256/vga256.h"

#include "platform/runtime/runtime.h"

namespace amber {

RampTable PaletteRamp{};
std::int16_t PaletteIndex = 0;

namespace {

constexpr std::uint8_t kVideoInterrupt = 0x10;
constexpr std::uint16_t kSetMode13h = 0x0013;
constexpr std::uint16_t kSetDacBlock = 0x1012;
constexpr std::int16_t kScreenWidth = 320;

std::uint16_t VideoOffset(std::int16_t x, std::int16_t y) {
  // The last pixel is at 320 * 199 + 319 = 63999, which fits 16 bits only when unsigned.
  return static_cast<std::uint16_t>(kScreenWidth * y + x);
}

std::uint8_t Level(int v) { return static_cast<std::uint8_t>(v); }

}  // namespace

void SetMode13h() {
  Registers regs;
  regs.ax = kSetMode13h;
  Intr(kVideoInterrupt, regs);
}

void PlotPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) { PokeVideo(VideoOffset(x, y), colour); }

std::uint8_t PixelAt(std::int16_t x, std::int16_t y) { return PeekVideo(VideoOffset(x, y)); }

void BuildPaletteRamp(std::int16_t& counter) {
  PaletteRamp[0] = {14, 14, 14};
  for (counter = 0; counter <= 63; ++counter) {
    const int i = counter;
    // The three runs of 64 meet in equal colours: entries 64 and 65 are both red, 128 and 129 both
    // blue, and 192 is green like entry 1, so the wheel closes without a jump.
    PaletteRamp[static_cast<std::size_t>(i + 1)] = {Level(i), Level(63 - i), 0};
    PaletteRamp[static_cast<std::size_t>(i + 65)] = {Level(63 - i), 0, Level(i)};
    PaletteRamp[static_cast<std::size_t>(i + 129)] = {0, Level(i), Level(63 - i)};
  }
}

void UploadPalette(const RampTable& table) {
  Registers regs;
  regs.ax = kSetDacBlock;
  regs.bx = 0;
  regs.cx = static_cast<std::uint16_t>(kRampUploaded);
  regs.esdx = table.data();
  Intr(kVideoInterrupt, regs);
}

void RotatePalette(RampTable& table, std::int16_t first, std::int16_t last, std::int16_t shift) {
  // Reading from the table itself would pick up entries this loop has already replaced.
  const RampTable saved = table;
  const std::int16_t n = static_cast<std::int16_t>(last - first + 1);
  for (PaletteIndex = first; PaletteIndex <= last; ++PaletteIndex) {
    // The index itself enters the sum, not its distance from first: with 1, 192 and shift 0, entry
    // 1 takes entry 2 and entry 192 takes entry 1.
    const auto source = static_cast<std::int16_t>(PaletteIndex + shift) % n;
    table[static_cast<std::size_t>(PaletteIndex)] = saved[static_cast<std::size_t>(first + source)];
    if (PaletteIndex == last) break;  // last may be the largest 16-bit value
  }
  UploadPalette(table);
}

}  // namespace amber
