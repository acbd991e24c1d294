/*
 * Finds the PNG files directly inside a folder and decodes a list of files into pictures. A file
 * that fails to load is reported and left out, so the result can be shorter than the list.
 */
#include "picture_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <system_error>

#include "png_loader.h"

namespace orbix {
namespace {

bool IsPngName(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".png";
}

}  // namespace

std::vector<std::filesystem::path> PictureFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A failed type check skips just that entry, because increment() resets ec before the loop tests
  // it; a failure to open or advance ends the listing with the files found so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && IsPngName(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<Picture> LoadPictures(const std::vector<std::filesystem::path>& files) {
  std::vector<Picture> pictures;
  for (const std::filesystem::path& file : files) {
    std::string error;
    if (auto picture = LoadPng(file.string(), error)) {
      pictures.push_back(std::move(*picture));
    } else {
      std::fprintf(stderr, "orbix: skipping %s: %s\n", file.string().c_str(), error.c_str());
    }
  }
  return pictures;
}

}  // namespace orbix
