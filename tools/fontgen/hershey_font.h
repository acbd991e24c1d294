#pragma once
// Reading of Hershey stroke fonts in the .jhf text format.
//
// Each record: columns 0-4 the glyph number, 5-7 the count of coordinate pairs
// (the pair of left/right bounds included), then the pairs, each coordinate a
// character minus 'R'. The pair " R" lifts the pen. y grows downwards. Long
// records may be wrapped over several physical lines.
#include <filesystem>
#include <vector>

namespace amber::fontgen {

struct HersheyPoint {
  int x;
  int y;
  bool penDown;  // false for the first point after a pen lift
};

struct HersheyGlyph {
  int number = 0;
  int left = 0;
  int right = 0;
  std::vector<HersheyPoint> points;
};

// Reads every record of the file in order. Throws std::runtime_error with the
// reason when the file is missing or malformed.
std::vector<HersheyGlyph> ReadHersheyFont(const std::filesystem::path& path);

}  // namespace amber::fontgen
