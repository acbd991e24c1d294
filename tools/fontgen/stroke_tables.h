#pragma once
// Conversion of a Hershey font into a stroke font table source file.
#include <string>
#include <vector>

#include "hershey_font.h"

namespace amber::fontgen {

struct StrokeMetrics {
  int capHeight;  // from the top to the bottom of 'H'
  int top;        // smallest y of any glyph; y 0 is the top of 'H'
  int baseline;
  int descent;
};

struct StrokeTableSource {
  std::string code;  // the C++ source defining `const StrokeFont& <function>()`
  StrokeMetrics metrics;
};

// Uses the first 95 records as the characters 32..126. `name` is the font's
// internal name stored in the table.
StrokeTableSource MakeStrokeTableSource(const std::vector<HersheyGlyph>& glyphs,
                                        const std::string& function, const std::string& name);

}  // namespace amber::fontgen
