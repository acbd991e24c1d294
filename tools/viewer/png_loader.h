#pragma once
#include <optional>
#include <string>

#include "picture.h"

namespace orbix {

// Reads a PNG file of any colour type into RGBA. Empty, with the reason in
// `error`, when the file cannot be read or is not a PNG.
std::optional<Picture> LoadPng(const std::string& path, std::string& error);

}  // namespace orbix
