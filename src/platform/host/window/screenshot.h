#pragma once
#include <string>

#include "platform/host/common/frame_to_rgb.h"

namespace amber::host {

// The next screenshot name in directory: amber-horizon-NNNN.png, one past the
// highest number already there (0001 in an empty directory).
std::string NextScreenshotPath(const std::string& directory);

// Writes an 8-bit RGB PNG; never replaces an existing file. False (with the
// reason) when the file cannot be made.
bool SavePng(const std::string& path, const RgbImage& image, std::string* error);

}  // namespace amber::host
