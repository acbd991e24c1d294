// orbix_painter: paints the viewer's pictures, cuts them down to 256 colours
// and writes them as a C++ source of constant tables.
//
//   orbix_painter OUTPUT.cpp
#include <cstdio>
#include <fstream>
#include <string>

#include "paintings.h"
#include "quantize.h"

namespace {

// Writes the bytes as string literals of 40 each, which the compiler joins into one array. That
// array has one extra element, the terminating zero, so its size is count + 1.
void WriteBytes(std::ofstream& out, const char* name, const std::uint8_t* data, std::size_t count) {
  out << "const char " << name << "[] =\n";
  char escape[8];
  for (std::size_t i = 0; i < count; i += 40) {
    out << "    \"";
    for (std::size_t j = i; j < count && j < i + 40; ++j) {
      // Each byte is written as an escape, even a printable one. A hex escape takes in every hex
      // digit that follows, so a plain 'a' after one would be swallowed.
      std::snprintf(escape, sizeof escape, "\\x%02x", data[j]);
      out << escape;
    }
    out << "\"\n";
  }
  out << "    ;\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orbix_painter OUTPUT.cpp\n");
    return 2;
  }
  const std::string path = argv[1];
  // Written beside the target and renamed at the end, so a half-written source never appears under
  // the real name.
  const std::string scratch = path + ".new";
  std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
  out << "// Written by orbix_painter (tools/viewer/painter) at build time.\n"
         "#include \"pictures.h\"\n\n"
         "namespace orbix {\nnamespace {\n\n";
  const auto paintings = orbix::painter::Paintings();
  for (std::size_t i = 0; i < paintings.size(); ++i) {
    const orbix::painter::IndexedImage picture = orbix::painter::Quantize(paintings[i]);
    WriteBytes(out, ("kPalette" + std::to_string(i)).c_str(), picture.palette.data(), picture.palette.size());
    WriteBytes(out, ("kPixels" + std::to_string(i)).c_str(), picture.pixels.data(), picture.pixels.size());
    out << "\n";
  }
  out << "const std::uint8_t* Bytes(const char* table) { return reinterpret_cast<const std::uint8_t*>(table); }\n\n"
         "const IndexedPicture kPictures[] = {\n";
  // The names must match those of the loop above: entry i refers to kPalette and kPixels with the
  // same number.
  for (std::size_t i = 0; i < paintings.size(); ++i)
    out << "    {\"" << paintings[i].name << "\", " << paintings[i].width << ", " << paintings[i].height
        << ", Bytes(kPalette" << i << "), Bytes(kPixels" << i << ")},\n";
  out << "};\n\n}  // namespace\n\n"
         "std::span<const IndexedPicture> Pictures() { return kPictures; }\n\n"
         "}  // namespace orbix\n";
  // Closing comes before the test because it flushes the last buffered data, and a failure there
  // shows only afterwards in the stream's state.
  out.close();
  if (!out || std::rename(scratch.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "orbix_painter: cannot write %s\n", path.c_str());
    std::remove(scratch.c_str());
    return 1;
  }
  return 0;
}
