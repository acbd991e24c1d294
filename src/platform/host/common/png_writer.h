#pragma once
#include <string>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/common/output_file.h"
#include "platform/machine/frame.h"

namespace amber::host {

// Whether a PNG may take the place of a file already there.
enum class PngReplace { Allowed, Never };

// Writes an 8-bit RGB PNG into an open output file and completes it; it takes
// its name when the caller commits it. False, with the file's name and the
// reason in *error, when it cannot be written (the file is then thrown away).
bool WritePngInto(OutputFile& file, const RgbImage& image, std::string* error);

// Writes an 8-bit RGB PNG that takes its name only once whole (see
// OutputFile). False, with the file's name and the reason in *error, when it
// cannot be written; nothing half-written is left behind.
bool WritePng(const std::string& path, const RgbImage& image, std::string* error,
              PngReplace replace = PngReplace::Allowed);

// Writes a refresh frame at the mode's own size in its DAC colours.
bool WritePng(const std::string& path, const machine::Frame& frame, std::string* error);

}  // namespace amber::host
