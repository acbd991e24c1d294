#pragma once
#include <cstdint>

namespace amber {

// The "spectrum analyser": four random 3D bars raised under a random FM note,
// 60 times, with the chip reset and the instrument reloaded before each note.
void SpectrumScene();

// Keys fNumber at block 4 on channels 0 to 3, 10 ms apart, holds the last one
// holdMs, then keys them off in reverse order, 10 ms apart.
void PlayChord(std::uint16_t fNumber, std::uint16_t holdMs);

}  // namespace amber
