/*
 * Picks the next free screenshot name and writes a picture there as PNG. NextScreenshotPath() only
 * looks at the directory and reserves nothing; SavePng() creates the file exclusively, so a name
 * taken in between makes the save fail instead of overwriting. When writing or flushing fails, the
 * file just created is removed again.
 */
#include "platform/host/window/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace amber::host {
namespace {

constexpr std::string_view kPrefix = "amber-horizon-";
constexpr std::string_view kSuffix = ".png";

// The number in a screenshot's file name, or 0 when the name is not one.
int ScreenshotNumber(const std::string& name) {
  if (name.size() <= kPrefix.size() + kSuffix.size()) return 0;
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return 0;
  const std::string digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  // Nine digits at most, so that n cannot overflow a 32-bit int.
  if (digits.empty() || digits.size() > 9) return 0;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Gaps are not refilled: with numbers 1 and 7 present the next is 8. A directory that cannot be
// opened yields no entries, and so number 1.
std::string NextScreenshotPath(const std::string& directory) {
  int highest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const int n = ScreenshotNumber(entry.path().filename().string());
    if (n > highest) highest = n;
  }
  char name[64];
  // Four digits is a minimum; 12345 is written in full and still read back by ScreenshotNumber().
  std::snprintf(name, sizeof name, "%.*s%04d%.*s", static_cast<int>(kPrefix.size()), kPrefix.data(), highest + 1,
                static_cast<int>(kSuffix.size()), kSuffix.data());
  return (std::filesystem::path(directory) / name).string();
}

bool SavePng(const std::string& path, const RgbImage& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    if (error) *error = "empty picture";
    return false;
  }
  // "x": exclusive creation, so that two screenshots never land in one file.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wbx"));
  if (!file) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    if (error) *error = "libpng could not start";
    return false;
  }
  // libpng reports errors by jumping back here, so a failure in any png call below ends in this
  // branch. The file is closed before it is removed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    file.reset();
    std::remove(path.c_str());
    if (error) *error = path + ": write failed";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Brings out write errors still hidden in the stdio buffer, such as a full disk. The message is
  // built before the file is closed, as closing may change errno.
  if (std::fflush(file.get()) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    file.reset();
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace amber::host
