#include "platform/host/common/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace amber::host {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool Fail(const std::string& path, const std::string& why, std::string* error) {
  if (error) *error = "cannot write " + path + ": " + why;
  return false;
}

}  // namespace

bool WritePng(const std::string& path, const RgbImage& image, std::string* error, PngReplace replace) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
    return Fail(path, "empty picture", error);
  // "x": exclusive creation, so that two screenshots never land in one file.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), replace == PngReplace::Never ? "wbx" : "wb"));
  if (!file) return Fail(path, std::strerror(errno), error);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    file.reset();
    std::remove(path.c_str());
    return Fail(path, "out of memory", error);
  }
  if (setjmp(png_jmpbuf(png))) {
    const int err = errno;
    png_destroy_write_struct(&png, &info);
    file.reset();
    std::remove(path.c_str());
    return Fail(path, err != 0 ? std::strerror(err) : "write failed", error);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + static_cast<std::size_t>(y) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    const int err = errno;
    file.reset();
    std::remove(path.c_str());
    return Fail(path, err != 0 ? std::strerror(err) : "write failed", error);
  }
  if (std::fclose(file.release()) != 0) {
    const int err = errno;
    std::remove(path.c_str());
    return Fail(path, std::strerror(err), error);
  }
  return true;
}

bool WritePng(const std::string& path, const machine::Frame& frame, std::string* error) {
  return WritePng(path, FrameToRgb(frame), error);
}

}  // namespace amber::host
