#pragma once
// Services of the video BIOS that more than the interrupt call use.
#include <cstdint>

#include "platform/machine/machine.h"

namespace amber::runtime {

// The block upload of DAC registers (INT 10h, AX=1012h): waits for the
// vertical retrace, so that the new colours take effect between two
// refreshes, then loads `count` registers from `first` on (clipped at the
// last register) from `table`, three 6-bit levels each.
void UploadDacBlock(machine::Machine& m, int first, int count, const std::uint8_t* table);

}  // namespace amber::runtime
