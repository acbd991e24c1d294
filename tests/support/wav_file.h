#pragma once
// Reading back what the program writes: little-endian fields and the samples
// of a 16-bit mono WAV file.
#include <cstdint>
#include <string>
#include <vector>

#include "support/media_probe.h"

namespace amber::testing {

inline std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The samples of a 16-bit mono WAV file, whatever chunks precede its data.
inline std::vector<std::int16_t> WavSamples(const std::string& path) {
  const auto b = ReadAll(path);
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = U32(b, at + 4);
    if (std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4) == "data") {
      std::vector<std::int16_t> s;
      for (std::size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < b.size(); i += 2)
        s.push_back(static_cast<std::int16_t>(U16(b, i)));
      return s;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

}  // namespace amber::testing
