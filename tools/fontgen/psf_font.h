#pragma once
// Reading of Linux console fonts (PSF version 1 or 2, optionally gzip-compressed).
#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

namespace amber::fontgen {

struct PsfFont {
  int width = 0;
  int height = 0;
  int bytesPerRow = 0;
  int glyphCount = 0;
  std::vector<std::uint8_t> glyphData;  // glyphCount * height * bytesPerRow bytes
  std::map<char32_t, int> glyphForCodePoint;  // from the font's Unicode table

  // The leftmost 8 pixels of row y of a glyph, most significant bit leftmost.
  std::uint8_t firstRowByte(int glyph, int y) const {
    return glyphData[static_cast<std::size_t>((glyph * height + y) * bytesPerRow)];
  }
};

// Reads a PSF font. Throws std::runtime_error with the reason when the file
// cannot be read, is not a PSF font or has no Unicode table.
PsfFont ReadPsfFont(const std::filesystem::path& path);

}  // namespace amber::fontgen
