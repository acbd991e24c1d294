/*
 * Decodes a PNG file through libpng's simplified API in two steps: the header first, then the
 * pixels into a buffer sized from it.
 */
#include "png_loader.h"

#include <png.h>

#include <cstring>
#include <filesystem>

namespace orbix {

std::optional<Picture> LoadPng(const std::string& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  // Set between the two reads: it makes libpng convert to four bytes a pixel, and PNG_IMAGE_SIZE
  // below depends on it.
  image.format = PNG_FORMAT_RGBA;
  Picture picture;
  picture.name = std::filesystem::path(path).filename().string();
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgba.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) == 0) {
    error = image.message;
    png_image_free(&image);
    return std::nullopt;
  }
  picture.displayAspect = DisplayAspectFor(picture.width, picture.height);
  return picture;
}

}  // namespace orbix
