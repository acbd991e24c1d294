#pragma once
#include "platform/machine/clock.h"

namespace amber::machine {

// What each operation costs on the emulated period machine (a 12 MHz 286 with an
// 8-bit VGA card on the ISA bus). Drawing costs are divided by `speed`; waits and
// bus cycles are not.
struct CostModel {
  double speed = 1.0;

  // Graphics library: a fixed overhead per call plus a cost per pixel written.
  // Single pixels (lines, outlines, glyphs) cost a read-modify-write of the
  // planar memory each; fills write eight pixels a byte.
  Nanos graphCall = 20 * kNanosPerMicro;
  Nanos graphPixel = 2500;
  Nanos graphSpanPixel = 40;
  Nanos putPixelCall = 80 * kNanosPerMicro;
  Nanos clearDevice = 12 * kNanosPerMilli;
  Nanos strokeSegment = 6 * kNanosPerMicro;  // one stroke of a vector glyph

  // Direct video memory access from program code in mode 13h.
  Nanos plotPixel = 6 * kNanosPerMicro;
  Nanos readPixel = 2 * kNanosPerMicro;

  // Runtime services.
  Nanos randomCall = 8 * kNanosPerMicro;
  Nanos keyTest = 4 * kNanosPerMicro;
  Nanos realMaths = 20 * kNanosPerMicro;
  Nanos consoleChar = 20 * kNanosPerMicro;
  Nanos fileCall = 500 * kNanosPerMicro;
  Nanos biosCall = 30 * kNanosPerMicro;
  Nanos biosModeSet = 20 * kNanosPerMilli;
  Nanos dacRegister = 3 * kNanosPerMicro;  // one register of a DAC block upload

  // One ISA bus cycle for an I/O port access.
  Nanos portAccess = 1 * kNanosPerMicro;

  Nanos drawing(Nanos cost) const {
    return speed == 1.0 ? cost : static_cast<Nanos>(static_cast<double>(cost) / speed);
  }
};

}  // namespace amber::machine
