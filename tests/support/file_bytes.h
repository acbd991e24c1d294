#pragma once
// A whole file's bytes, for tests that compare what a run wrote.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace amber::testing {

// The file's contents; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace amber::testing
