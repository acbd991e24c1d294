#pragma once
// Reads the instrument bytes of an SBI (Sound Blaster Instrument) file.
#include <string_view>

#include "sound/fm_synth.h"

namespace amber {

// Opens the file (asking for read and write access), skips its 36-byte header
// and reads the 11 instrument bytes into `instrument`. A file that cannot be
// opened leaves `instrument` as it was, without a word; a short file replaces
// only the bytes it holds. Read and close failures are run-time errors.
void LoadSbiInstrument(std::string_view fileName, FmInstrument& instrument);

}  // namespace amber
