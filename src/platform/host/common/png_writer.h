#pragma once
#include <cstdint>
#include <string>

#include "platform/machine/frame.h"

namespace amber::host {

// Writes an 8-bit RGB image (rows top to bottom, 3 bytes a pixel) as a PNG.
// Throws std::runtime_error with the reason when the file cannot be written.
void WritePng(const std::string& path, int width, int height, const std::uint8_t* rgb);

// Writes a refresh frame at the mode's own size in its DAC colours.
void WritePng(const std::string& path, const machine::Frame& frame);

}  // namespace amber::host
