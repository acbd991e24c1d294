#pragma once
// Conversion of a console font into a code page 437 bitmap table source file.
#include <string>

#include "psf_font.h"

namespace amber::fontgen {

struct BitmapTableSource {
  std::string code;     // the C++ source defining `const BitmapFont& <function>()`
  std::string missing;  // the code page 437 codes the font has no glyph for, or empty
};

BitmapTableSource MakeBitmapTableSource(const PsfFont& font, const std::string& function);

}  // namespace amber::fontgen
