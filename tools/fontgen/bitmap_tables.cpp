#include "bitmap_tables.h"

#include <cstdio>
#include <stdexcept>

#include "cp437.h"

namespace amber::fontgen {
namespace {

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace

BitmapTableSource MakeBitmapTableSource(const PsfFont& font, const std::string& function, const std::string& header,
                                        const std::string& space) {
  if (font.width > 8) throw std::runtime_error("glyphs wider than 8 pixels are not supported");
  const auto& unicode = Cp437ToUnicode();
  BitmapTableSource out;
  std::string table;
  for (int code = 0; code < 256; ++code) {
    char32_t codePoint = unicode[code];
    auto found = font.glyphForCodePoint.find(codePoint);
    bool blank = codePoint == 0 || found == font.glyphForCodePoint.end();
    // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) of a
    // literal put in front of a temporary string.
    if (blank && code >= 0x20 && code <= 0x7E) {
      if (!out.missing.empty()) out.missing += ' ';
      out.missing += Hex(code, 2);
    }
    table += "    ";
    for (int y = 0; y < font.height; ++y) {
      unsigned row = blank ? 0u : font.firstRowByte(found->second, y);
      table += Hex(row, 2) + ",";
    }
    table += "  // ";
    table += Hex(code, 2);
    table += " U+";
    table += Hex(codePoint, 4).substr(2);
    table += '\n';
  }

  std::string size = std::to_string(font.height);
  out.code =
      "// Generated at build time from a console font; do not edit.\n"
      "#include \"" + header + "\"\n\n"
      "namespace " + space + " {\n"
      "namespace {\n\n"
      "// 256 glyphs in code page 437 order, " + size + " rows each.\n"
      "constexpr std::uint8_t kGlyphRows[256 * " + size + "] = {\n" +
      table +
      "};\n\n"
      "}  // namespace\n\n"
      "const ::amber::machine::BitmapFont& " + function + "() {\n"
      "  static constexpr ::amber::machine::BitmapFont font{" + std::to_string(font.width) + ", " + size +
      ", kGlyphRows};\n"
      "  return font;\n"
      "}\n\n"
      "}  // namespace " + space + "\n";
  return out;
}

}  // namespace amber::fontgen
