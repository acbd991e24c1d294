/*
 * Encodes timed FM register writes as a VGM stream, in which waits counted in 44.1 kHz samples
 * separate the commands. The constructor writes the header with its sizes zero, write() waits up
 * to its time before emitting a command, and complete() adds the last wait and the end mark, then
 * patches the sizes. sample_ is the time already encoded; an earlier time adds no wait, so writes
 * belong in time order.
 */
#include "platform/host/outputs/opl_capture.h"

#include <stdexcept>

namespace amber::host {

namespace {

constexpr std::uint32_t kYm3812Clock = 3'579'545;
constexpr std::uint32_t kHeaderBytes = 0x80;  // the 1.51 header
constexpr std::uint64_t kEofOffsetField = 0x04;
constexpr std::uint64_t kTotalSamplesField = 0x18;

// The 44.1 kHz sample at or before virtual time t, exactly: floor(t * 44100 / 1 s).
std::uint64_t VgmSample(machine::Nanos t, machine::Nanos origin) {
  if (t <= origin) return 0;
  const auto d = static_cast<std::uint64_t>(t - origin);
  constexpr std::uint64_t kSecond = 1'000'000'000;
  // Whole seconds and the remainder are scaled apart, as d * 44100 would overflow 64 bits after
  // about 4.8 days. 1.5 s gives 44100 + 22050 = 66150.
  return d / kSecond * VgmCapture::kSampleRate + d % kSecond * VgmCapture::kSampleRate / kSecond;
}

}  // namespace

VgmCapture::VgmCapture(const std::string& path, machine::Nanos origin) : OplCapture(path), origin_(origin) {
  std::uint8_t header[kHeaderBytes] = {};
  auto put32 = [&header](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  header[0] = 'V';
  header[1] = 'g';
  header[2] = 'm';
  header[3] = ' ';
  put32(0x08, 0x151);                     // version 1.51
  put32(0x34, kHeaderBytes - 0x34);       // data offset, relative to its field
  put32(0x50, kYm3812Clock);              // the one chip: a YM3812
  file_.bytes(header, sizeof header);     // sizes filled in by finish()
}

VgmCapture::~VgmCapture() = default;

void VgmCapture::waitTo(std::uint64_t sample) {
  while (sample > sample_) {
    const std::uint64_t gap = sample - sample_;
    std::uint64_t step = gap;
    if (gap <= 16) {
      file_.u8(static_cast<std::uint8_t>(0x70 + gap - 1));
    } else if (gap == 735) {
      file_.u8(0x62);
    } else if (gap == 882) {
      file_.u8(0x63);
    } else {
      // A wait holds 16 bits, so longer gaps take several rounds: 70000 becomes 65535, then 4465.
      step = gap < 0xFFFF ? gap : 0xFFFF;
      file_.u8(0x61);
      file_.u16(static_cast<std::uint16_t>(step));
    }
    sample_ += step;
  }
}

void VgmCapture::write(machine::Nanos time, std::uint8_t reg, std::uint8_t value) {
  waitTo(VgmSample(time, origin_));
  const std::uint8_t command[3] = {0x5A, reg, value};
  file_.bytes(command, 3);
}

void VgmCapture::complete(machine::Nanos endTime) {
  if (!file_.isOpen() || file_.completed()) return;
  waitTo(VgmSample(endTime, origin_));
  file_.u8(0x66);  // end of sound data
  // Both header fields are 32 bits wide; checking first keeps the casts below from truncating.
  if (file_.position() > 0xFFFFFFFFull || sample_ > 0xFFFFFFFFull)
    throw std::runtime_error("VGM " + file_.path() + ": the capture is too long for the format");
  // The offset counts from its own field at byte 4, hence the file length less 4.
  file_.patchU32(kEofOffsetField, static_cast<std::uint32_t>(file_.position() - 4));
  file_.patchU32(kTotalSamplesField, static_cast<std::uint32_t>(sample_));
  file_.complete();
}

}  // namespace amber::host
