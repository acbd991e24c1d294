// Build-time generator of the program's font tables.
//
//   amber_fontgen bitmap <font.psf[.gz]> <Function> <out.cpp> <header.h> <namespace>
//   amber_fontgen stroke <font.jhf> <Function> <NAME> <out.cpp>
//
// Writes a C++ source defining `const BitmapFont& Function()` or
// `const StrokeFont& Function()` (see platform/machine/bitmap_font.h and
// platform/graph/fonts.h); a bitmap font's function is defined in <namespace>
// and declared in <header.h>. Exits non-zero
// with a message when a font cannot be read or converted.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "bitmap_tables.h"
#include "hershey_font.h"
#include "psf_font.h"
#include "stroke_tables.h"

namespace {

using namespace amber::fontgen;

void WriteFile(const std::string& path, const std::string& text) {
  std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + partial);
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot rename " + partial + " to " + path);
  }
}

int Usage() {
  std::cerr << "usage: amber_fontgen bitmap <font.psf[.gz]> <Function> <out.cpp> <header.h> <namespace>\n"
               "       amber_fontgen stroke <font.jhf> <Function> <NAME> <out.cpp>\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "bitmap" && argc == 7) {
      BitmapTableSource source = MakeBitmapTableSource(ReadPsfFont(argv[2]), argv[3], argv[5], argv[6]);
      if (!source.missing.empty()) {
        std::cerr << "amber_fontgen: " << argv[3] << ": no glyph in " << argv[2] << " for the printable codes "
                  << source.missing << " (left blank)\n";
      }
      WriteFile(argv[4], source.code);
      return 0;
    }
    if (mode == "stroke" && argc == 6) {
      StrokeTableSource source = MakeStrokeTableSource(ReadHersheyFont(argv[2]), argv[3], argv[4]);
      WriteFile(argv[5], source.code);
      return 0;
    }
    return Usage();
  } catch (const std::exception& e) {
    std::cerr << "amber_fontgen: " << e.what() << "\n";
    return 1;
  }
}
