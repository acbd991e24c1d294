#pragma once
#include <filesystem>
#include <vector>

#include "picture.h"

namespace orbix {

// The PNG files of `folder` in name order (none when it does not exist).
std::vector<std::filesystem::path> PictureFiles(const std::filesystem::path& folder);

// Loads what can be loaded of `files`, telling on stderr about the rest.
std::vector<Picture> LoadPictures(const std::vector<std::filesystem::path>& files);

}  // namespace orbix
