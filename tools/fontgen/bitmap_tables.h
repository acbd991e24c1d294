#pragma once
// Conversion of a console font into a code page 437 bitmap table source file.
#include <string>

#include "psf_font.h"

namespace amber::fontgen {

struct BitmapTableSource {
  std::string code;     // the C++ source defining `const machine::BitmapFont& <function>()`
  // The printable ASCII codes (0x20-0x7E) the font has no glyph for, or empty.
  // Every Latin console font has those, and the text the program draws is
  // made of them; code page 437's other symbols (faces, card suits, Greek
  // letters, some block elements) are in few console fonts, and a glyph
  // missing there is left blank without a word.
  std::string missing;
};

// The source includes `header` (which declares the function) and defines the
// function in namespace `space`.
BitmapTableSource MakeBitmapTableSource(const PsfFont& font, const std::string& function, const std::string& header,
                                        const std::string& space);

}  // namespace amber::fontgen
