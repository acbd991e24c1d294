/*
 * Loads a console font into memory and turns it into a PsfFont. ReadPsfFont picks the PSF1 or PSF2
 * layout by the leading magic bytes, copies the glyph bitmaps, then hands the offset just past
 * them to the matching table reader, which fills glyphForCodePoint. The glyph count must be set
 * before that call, because it decides how many table entries are walked. Failed checks throw
 * std::runtime_error with the path.
 */
#include "psf_font.h"

#include <zlib.h>

#include <stdexcept>
#include <string>

namespace amber::fontgen {
namespace {

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
  // gzread passes uncompressed files through unchanged, so both forms work.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path.string());
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[4096];
  for (;;) {
    int got = gzread(file, buffer, sizeof buffer);
    // A gzFile has no destructor, so it is closed by hand before throwing.
    if (got < 0) {
      gzclose(file);
      throw std::runtime_error("cannot decompress " + path.string());
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  gzclose(file);
  return bytes;
}

// The caller must ensure that at + 3 is inside the buffer. Each byte is widened to unsigned before
// shifting, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void Require(bool ok, const std::filesystem::path& path, const char* what) {
  if (!ok) throw std::runtime_error(path.string() + ": " + what);
}

// When the table lists a code point for more than one glyph, the first wins.
void AddMapping(PsfFont& font, char32_t codePoint, int glyph) {
  font.glyphForCodePoint.emplace(codePoint, glyph);
}

// PSF1 table: per glyph, 16-bit little-endian code points ended by 0xFFFF;
// 0xFFFE starts combining sequences, which are skipped.
void ReadPsf1Table(PsfFont& font, const std::vector<std::uint8_t>& bytes, std::size_t at,
                   const std::filesystem::path& path) {
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    // Once set, this lasts until the glyph's terminator, so single code points are taken only from
    // before the first sequence.
    bool inSequence = false;
    for (;;) {
      Require(at + 2 <= bytes.size(), path, "Unicode table is truncated");
      auto value = static_cast<char32_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) inSequence = true;
      else if (!inSequence) AddMapping(font, value, glyph);
    }
  }
}

// PSF2 table: per glyph, UTF-8 code points ended by 0xFF; 0xFE starts
// combining sequences, which are skipped.
void ReadPsf2Table(PsfFont& font, const std::vector<std::uint8_t>& bytes, std::size_t at,
                   const std::filesystem::path& path) {
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      Require(at < bytes.size(), path, "Unicode table is truncated");
      std::uint8_t lead = bytes[at++];
      // 0xFF and 0xFE never occur in valid UTF-8, so they can be tested before decoding without
      // clashing with a character.
      if (lead == 0xFF) break;
      if (lead == 0xFE) {
        inSequence = true;
        continue;
      }
      // The lead byte gives the number of continuation bytes, and the mask keeps its payload bits.
      // For E2 94 80, extra is 2 and the mask 0x0F leaves 2; adding six bits twice gives 0x94,
      // then 0x2500.
      int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
      char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
      for (int i = 0; i < extra; ++i) {
        Require(at < bytes.size(), path, "Unicode table is truncated");
        value = value << 6 | (bytes[at++] & 0x3Fu);
      }
      // Code points inside a sequence are still decoded, so that the offset stays on a character
      // boundary, but they are not mapped.
      if (!inSequence) AddMapping(font, value, glyph);
    }
  }
}

}  // namespace

PsfFont ReadPsfFont(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(path);
  PsfFont font;
  // The size test comes first so that short files never reach the indexing.
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    std::uint8_t mode = bytes[2];
    font.width = 8;
    font.height = bytes[3];
    font.bytesPerRow = 1;
    font.glyphCount = (mode & 0x01) ? 512 : 256;
    Require((mode & 0x06) != 0, path, "font has no Unicode table");
    // PSF1 rows are one byte each, so 256 glyphs of 16 rows take 4096 bytes and the table starts
    // at offset 4100.
    std::size_t glyphBytes = static_cast<std::size_t>(font.glyphCount * font.height);
    Require(bytes.size() >= 4 + glyphBytes, path, "glyph data is truncated");
    font.glyphData.assign(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(glyphBytes));
    ReadPsf1Table(font, bytes, 4 + glyphBytes, path);
  } else if (bytes.size() >= 32 && Le32(bytes, 0) == 0x864AB572u) {
    // Glyph data starts where the header says it does, so a header longer than the 32 bytes read
    // here is skipped correctly.
    std::uint32_t headerSize = Le32(bytes, 8);
    std::uint32_t flags = Le32(bytes, 12);
    std::uint32_t count = Le32(bytes, 16);
    std::uint32_t charSize = Le32(bytes, 20);
    font.height = static_cast<int>(Le32(bytes, 24));
    font.width = static_cast<int>(Le32(bytes, 28));
    // Rows are padded to whole bytes: a width of 9 takes 2 bytes.
    font.bytesPerRow = (font.width + 7) / 8;
    font.glyphCount = static_cast<int>(count);
    Require((flags & 0x01) != 0, path, "font has no Unicode table");
    Require(charSize == static_cast<std::uint32_t>(font.height * font.bytesPerRow), path,
            "glyph size does not match width and height");
    std::size_t glyphBytes = static_cast<std::size_t>(count) * charSize;
    Require(bytes.size() >= headerSize + glyphBytes, path, "glyph data is truncated");
    font.glyphData.assign(bytes.begin() + headerSize,
                          bytes.begin() + static_cast<long>(headerSize + glyphBytes));
    ReadPsf2Table(font, bytes, headerSize + glyphBytes, path);
  } else {
    throw std::runtime_error(path.string() + ": not a PSF font");
  }
  return font;
}

}  // namespace amber::fontgen
