/*
 * Maps a graphics result code to its message text through one switch, with no state kept between
 * calls; only the two driver file messages and the fallback are put together at run time.
 */
#include "platform/graph/graph_error_messages.h"

#include "platform/graph/graph.h"

namespace amber::graph {

std::string GraphErrorMessage(std::int16_t code) {
  // The std::string around "(" is needed because two C strings cannot be joined with +. Gives
  // "(EGAVGA.BGI)".
  const std::string driverFile = std::string("(") + kDriverFileName + ")";
  switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "(BGI) graphics not installed";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found " + driverFile;
    case grInvalidDriver: return "Invalid device driver file " + driverFile;
    case grNoLoadMem: return "Not enough memory to load driver";
    case grNoScanMem: return "Out of memory in scan fill";
    case grNoFloodMem: return "Out of memory in flood fill";
    case grFontNotFound: return "Font file not found";
    case grNoFontMem: return "Not enough memory to load font";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics I/O error";
    case grInvalidFont: return "Invalid font file";
    case grInvalidFontNum: return "Invalid font number";
    case grInvalidDeviceNum: return "Invalid device number";
    case grInvalidVersion: return "Invalid version number";
    // The code widens to int, so a negative one keeps its sign: -100, if no case has it, ends in
    // "(#-100)".
    default: return "Graphics error (#" + std::to_string(code) + ")";
  }
}

}  // namespace amber::graph
