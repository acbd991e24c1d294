/*
 * Encodes an RGB picture with libpng into an OutputFile's stream. The path version opens the file,
 * lets WritePngInto write and complete it, and commits only if that succeeded; the frame version
 * converts to RGB first.
 */
#include "platform/host/common/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace amber::host {
bool WritePngInto(OutputFile& file, const RgbImage& image, std::string* error) {
  // The row loop reads height times stride bytes, so a shorter buffer must be refused here. The
  // product is taken in size_t, as it could overflow an int.
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
    return file.fail("empty picture", error);
  std::FILE* stream = file.stream();
  if (stream == nullptr) return file.fail(std::strerror(errno), error);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    return file.fail("out of memory", error);
  }
  // Cleared so that an error left from earlier is not reported as the reason for this one.
  errno = 0;
  // libpng reports a failure in any later call by jumping back here, where setjmp then returns
  // non-zero.
  if (setjmp(png_jmpbuf(png))) {
    // Saved first, as freeing the structures may change errno.
    const int err = errno;
    png_destroy_write_struct(&png, &info);
    return file.fail(err != 0 ? std::strerror(err) : "write failed", error);
  }
  png_init_io(png, stream);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + static_cast<std::size_t>(y) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The stream's errors (a full disk, a file grown too large) show here.
  return file.complete(error);
}

bool WritePng(const std::string& path, const RgbImage& image, std::string* error, PngReplace replace) {
  OutputFile file;
  if (!file.open(path, error, replace == PngReplace::Never ? OutputFile::Replace::Never : OutputFile::Replace::Allowed))
    return false;
  return WritePngInto(file, image, error) && file.commit(error);
}

bool WritePng(const std::string& path, const machine::Frame& frame, std::string* error) {
  return WritePng(path, FrameToRgb(frame), error);
}

}  // namespace amber::host
