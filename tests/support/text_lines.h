#pragma once
// A program's text output, a line each (without the line ends).
#include <sstream>
#include <string>
#include <vector>

namespace amber::testing {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace amber::testing
