#include "platform/host/outputs/picture_stream.h"

#include <string_view>

namespace amber::host {
namespace {

// Matroska's element IDs (with their length marker bits, as written).
enum : std::uint32_t {
  kEbml = 0x1A45DFA3,
  kEbmlVersion = 0x4286,
  kEbmlReadVersion = 0x42F7,
  kEbmlMaxIdLength = 0x42F2,
  kEbmlMaxSizeLength = 0x42F3,
  kDocType = 0x4282,
  kDocTypeVersion = 0x4287,
  kDocTypeReadVersion = 0x4285,
  kSegment = 0x18538067,
  kInfo = 0x1549A966,
  kTimestampScale = 0x2AD7B1,
  kMuxingApp = 0x4D80,
  kWritingApp = 0x5741,
  kTracks = 0x1654AE6B,
  kTrackEntry = 0xAE,
  kTrackNumber = 0xD7,
  kTrackUid = 0x73C5,
  kTrackType = 0x83,
  kFlagLacing = 0x9C,
  kCodecId = 0x86,
  kDefaultDuration = 0x23E383,
  kVideo = 0xE0,
  kPixelWidth = 0xB0,
  kPixelHeight = 0xBA,
  kColourSpace = 0x2EB524,
  kColour = 0x55B0,
  kMatrixCoefficients = 0x55B1,
  kRange = 0x55B9,
  kTransferCharacteristics = 0x55BA,
  kPrimaries = 0x55BB,
  kCluster = 0x1F43B675,
  kTimestamp = 0xE7,
  kSimpleBlock = 0xA3,
};

constexpr std::uint64_t kVideoTrackType = 1;
constexpr std::uint64_t kBt709 = 1;          // matrix, transfer and primaries
constexpr std::uint64_t kBroadcastRange = 1;  // limited range
constexpr std::uint8_t kKeyframe = 0x80;
// A size of all ones in 8 bytes: the element lasts as long as the stream.
constexpr std::uint64_t kUnknownSize = (std::uint64_t{1} << 56) - 1;

using Bytes = std::vector<std::uint8_t>;

void PutId(std::uint32_t id, Bytes& out) {
  int bytes = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
  while (bytes-- > 0) out.push_back(static_cast<std::uint8_t>(id >> (8 * bytes)));
}

// Sizes always take 8 bytes: a marker byte of 0x01 and 56 bits of value.
void PutSize(std::uint64_t size, Bytes& out) {
  out.push_back(0x01);
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
}

void PutElement(std::uint32_t id, const Bytes& body, Bytes& out) {
  PutId(id, out);
  PutSize(body.size(), out);
  out.insert(out.end(), body.begin(), body.end());
}

void PutUint(std::uint32_t id, std::uint64_t value, Bytes& out) {
  Bytes body;
  int bytes = 1;
  while (bytes < 8 && (value >> (8 * bytes)) != 0) ++bytes;
  while (bytes-- > 0) body.push_back(static_cast<std::uint8_t>(value >> (8 * bytes)));
  PutElement(id, body, out);
}

void PutText(std::uint32_t id, std::string_view text, Bytes& out) { PutElement(id, Bytes(text.begin(), text.end()), out); }

}  // namespace

void PictureStream::Header(int width, int height, Bytes& out) {
  Bytes ebml;
  PutUint(kEbmlVersion, 1, ebml);
  PutUint(kEbmlReadVersion, 1, ebml);
  PutUint(kEbmlMaxIdLength, 4, ebml);
  PutUint(kEbmlMaxSizeLength, 8, ebml);
  PutText(kDocType, "matroska", ebml);
  PutUint(kDocTypeVersion, 4, ebml);
  PutUint(kDocTypeReadVersion, 2, ebml);
  PutElement(kEbml, ebml, out);

  PutId(kSegment, out);
  PutSize(kUnknownSize, out);

  Bytes info;
  PutUint(kTimestampScale, 1000000000 / kTicksPerSecond, info);
  PutText(kMuxingApp, "amber-horizon", info);
  PutText(kWritingApp, "amber-horizon", info);
  PutElement(kInfo, info, out);

  Bytes colour;
  PutUint(kMatrixCoefficients, kBt709, colour);
  PutUint(kRange, kBroadcastRange, colour);
  PutUint(kTransferCharacteristics, kBt709, colour);
  PutUint(kPrimaries, kBt709, colour);
  Bytes video;
  PutUint(kPixelWidth, static_cast<std::uint64_t>(width), video);
  PutUint(kPixelHeight, static_cast<std::uint64_t>(height), video);
  PutText(kColourSpace, "I420", video);
  PutElement(kColour, colour, video);
  Bytes track;
  PutUint(kTrackNumber, 1, track);
  PutUint(kTrackUid, 1, track);
  PutUint(kTrackType, kVideoTrackType, track);
  PutUint(kFlagLacing, 0, track);
  PutText(kCodecId, "V_UNCOMPRESSED", track);
  // The nominal rate, 59.94 a second, of which the encoder derives the
  // stream's level; pictures still come at their own times.
  PutUint(kDefaultDuration, 1000000000ull * 1001 / 60000, track);
  PutElement(kVideo, video, track);
  Bytes entry;
  PutElement(kTrackEntry, track, entry);
  PutElement(kTracks, entry, out);
}

void PictureStream::PictureHead(std::int64_t ticks, std::size_t pictureBytes, Bytes& out) {
  // One block a cluster: a block's own time is a 16-bit offset from its
  // cluster's, too short a reach to share clusters for long.
  Bytes timestamp;
  PutUint(kTimestamp, static_cast<std::uint64_t>(ticks), timestamp);
  // The block: track 1 (as a 1-byte number), offset 0, flags.
  const std::uint8_t blockHead[] = {0x81, 0x00, 0x00, kKeyframe};
  const std::uint64_t blockSize = sizeof blockHead + pictureBytes;
  const std::uint64_t clusterSize = timestamp.size() + 1 + 8 + blockSize;
  PutId(kCluster, out);
  PutSize(clusterSize, out);
  out.insert(out.end(), timestamp.begin(), timestamp.end());
  PutId(kSimpleBlock, out);
  PutSize(blockSize, out);
  out.insert(out.end(), std::begin(blockHead), std::end(blockHead));
}

}  // namespace amber::host
