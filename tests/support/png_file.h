#pragma once
// Reading back a PNG the program wrote, as 8-bit RGB.
#include <png.h>

#include <string>

#include "platform/host/common/frame_to_rgb.h"

namespace amber::testing {

// The picture in the file; empty (0x0) when it cannot be read.
inline host::RgbImage ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  host::RgbImage out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return {};
  return out;
}

}  // namespace amber::testing
