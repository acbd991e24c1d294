#pragma once
#include <cstdint>
#include <string>

namespace amber::graph {

// The name of the device driver file the library looks for when its driver
// is not linked in.
inline constexpr const char* kDriverFileName = "EGAVGA.BGI";

// The library's message for a result code; codes it does not know read
// "Graphics error (#N)".
std::string GraphErrorMessage(std::int16_t code);

}  // namespace amber::graph
