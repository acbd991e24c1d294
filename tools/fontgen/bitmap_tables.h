#pragma once
// Conversion of a console font into a code page 437 bitmap table source file.
#include <string>

#include "psf_font.h"

namespace amber::fontgen {

struct BitmapTableSource {
  std::string code;     // the C++ source defining `const machine::BitmapFont& <function>()`
  std::string missing;  // the code page 437 codes the font has no glyph for, or empty
};

// The source includes `header` (which declares the function) and defines the
// function in namespace `space`.
BitmapTableSource MakeBitmapTableSource(const PsfFont& font, const std::string& function, const std::string& header,
                                        const std::string& space);

}  // namespace amber::fontgen
