#pragma once
#include <cstdint>
#include <vector>

#include "platform/machine/frame.h"

namespace amber::host {

// The frames we hand the encoder, one image after another on a pipe. Each
// image is an uncompressed 8-bit palettised BMP: it carries its own size, so
// the stream may change video mode at any frame, and its own 256 colours, so
// a palette rotation costs nothing extra; a 640x480 frame is 300 KB, a third
// of the same frame in RGB. A frame whose DAC changed while the beam drew it
// goes as a 24-bit BMP instead, each row in its own colours.
class PictureStream {
 public:
  // The frame at the mode's own size in the DAC colours of its rows.
  static void Encode(const machine::Frame& frame, std::vector<std::uint8_t>& out);
  // A black picture of the given size.
  static void EncodeBlack(int width, int height, std::vector<std::uint8_t>& out);

  // The name of this image format for the encoder's stream reader.
  static constexpr const char* kEncoderCodec = "bmp";
};

}  // namespace amber::host
