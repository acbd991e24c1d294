/*
 * Carries out BIOS interrupts, port accesses and video memory accesses on the current runtime's
 * machine. Interrupt 0x10 goes to the video services; other interrupts only cost time. Video
 * memory is addressed by a linear offset, one byte a pixel, which is split into column and row by
 * the active mode's width.
 */
#include <algorithm>

#include "platform/runtime/runtime_state.h"
#include "platform/runtime/video_bios.h"

namespace amber {

using runtime::CurrentRuntime;

namespace {

// Compared with the whole of AX, so the service in AH and the value in AL must both match.
constexpr std::uint16_t kSetMode13h = 0x0013;
constexpr std::uint16_t kSetDacBlock = 0x1012;

void VideoBios(machine::Machine& m, Registers& regs) {
  if (regs.ax == kSetMode13h) {
    m.setVideoMode(machine::kMode320x200x256);
    return;
  }
  if (regs.ax == kSetDacBlock) {
    runtime::UploadDacBlock(m, regs.bx, regs.cx, static_cast<const std::uint8_t*>(regs.esdx));
    return;
  }
  // Any other service: nothing happens beyond the call itself.
  m.advance(m.costs().biosCall);
}

}  // namespace

namespace runtime {

// The table holds three bytes a register, red, green and blue, of which the low six bits are kept:
// 0xFF loads as 0x3F.
void UploadDacBlock(machine::Machine& m, int first, int count, const std::uint8_t* table) {
  // The beam is in the blanking: the new colours take effect between two refreshes.
  m.waitForRetrace();
  // Clips the block to the 256 registers: first 250 with count 10 loads 6, and first 300 loads
  // none. The index cast below therefore cannot wrap round.
  const int loaded = std::min<int>(count, 256 - std::min(first, 256));
  if (table != nullptr) {
    for (int i = 0; i < loaded; ++i) {
      m.video().setDac(static_cast<std::uint8_t>(first + i), {static_cast<std::uint8_t>(table[3 * i] & 0x3F),
                                                              static_cast<std::uint8_t>(table[3 * i + 1] & 0x3F),
                                                              static_cast<std::uint8_t>(table[3 * i + 2] & 0x3F)});
    }
  }
  // The trace keeps the count asked for, while the time charged follows the clipped one, even when
  // the table is null.
  m.traceEvent("dac", {{"first", first}, {"count", count}});
  m.advance(m.costs().biosCall + m.costs().dacRegister * loaded);
}

}  // namespace runtime

void Intr(std::uint8_t interrupt, Registers& regs) {
  machine::Machine& m = CurrentRuntime().machine();
  if (interrupt == 0x10) {
    VideoBios(m, regs);
    return;
  }
  m.advance(m.costs().biosCall);
}

std::uint8_t PortIn(std::uint16_t port) {
  machine::Machine& m = CurrentRuntime().machine();
  // Read before the time is charged, so the value belongs to the moment the access began.
  const std::uint8_t v = m.io().in(port);
  m.advance(m.costs().portAccess);
  return v;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  machine::Machine& m = CurrentRuntime().machine();
  m.io().out(port, value);
  m.advance(m.costs().portAccess);
}

void PokeVideo(std::uint16_t offset, std::uint8_t value) {
  machine::Machine& m = CurrentRuntime().machine();
  machine::VideoAdapter& v = m.video();
  // At width 320, offset 1000 is column 40 of row 3, and offset 64000 is row 200, which writePixel
  // drops. Text mode has width 0, so the test also prevents a division by zero; the drawing cost
  // is charged regardless.
  if (v.surfaceWidth() > 0) v.writePixel(offset % v.surfaceWidth(), offset / v.surfaceWidth(), value);
  m.draw(m.costs().plotPixel);
}

std::uint8_t PeekVideo(std::uint16_t offset) {
  machine::Machine& m = CurrentRuntime().machine();
  machine::VideoAdapter& v = m.video();
  // Charged ahead of the read, and in text mode too, where the result is 0.
  m.draw(m.costs().readPixel);
  if (v.surfaceWidth() == 0) return 0;
  return v.readPixel(offset % v.surfaceWidth(), offset / v.surfaceWidth());
}

}  // namespace amber
