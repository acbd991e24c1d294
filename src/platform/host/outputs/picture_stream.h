#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace amber::host {

// The pictures we hand the encoder: a Matroska stream, written as it goes
// (no sizes or index to come back to), with one video track of raw planar
// Y'CbCr 4:2:0 (I420) pictures tagged BT.709 limited range. Raw video on a
// pipe would carry neither time nor anything else about a picture; here each
// picture is a block with its own timestamp, so the stream holds only the
// pictures that differ and each shows from its own moment on.
//
// Timestamps count microseconds from the start of the recording.
class PictureStream {
 public:
  static constexpr std::int64_t kTicksPerSecond = 1000000;

  // The stream's start: file header and the track, for pictures of
  // width x height.
  static void Header(int width, int height, std::vector<std::uint8_t>& out);
  // What goes in front of one picture's bytes: a cluster at `ticks` holding
  // one block of `pictureBytes`, the picture itself to follow.
  static void PictureHead(std::int64_t ticks, std::size_t pictureBytes, std::vector<std::uint8_t>& out);

  // The name of this format for the encoder's stream reader.
  static constexpr const char* kEncoderFormat = "matroska";
};

}  // namespace amber::host
