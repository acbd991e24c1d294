/*
 * Streams 16-bit mono samples to a file behind a 44-byte WAV header whose two size fields depend
 * on the final length. open() must come first: it writes the header and decides, from whether the
 * output can seek, between zero sizes patched later and the streaming marker. append() then counts
 * what it writes, complete() turns that count into the sizes, and commit() passes the finished
 * file on.
 */
#include "platform/host/outputs/wav_writer.h"

#include <stdexcept>

namespace amber::host {

namespace {
constexpr std::uint64_t kRiffSizeOffset = 4;
constexpr std::uint64_t kDataSizeOffset = 40;
constexpr std::uint64_t kHeaderBytes = 44;
// The RIFF size fields are 32-bit.
constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);
// Both sizes of a header written before the length is known.
constexpr std::uint32_t kStreamingSize = 0xFFFFFFFFu;
}  // namespace

void WavWriter::open(const std::string& path, int sampleRate) {
  // Checked before discard(), so a bad rate leaves a file already in progress untouched.
  if (sampleRate <= 0) throw std::runtime_error("WAV " + path + ": invalid sample rate");
  discard();
  file_.open(path);
  samples_ = 0;
  streaming_ = !file_.seekable();
  const std::uint32_t unknown = streaming_ ? kStreamingSize : 0;
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  file_.text("RIFF");
  file_.u32(unknown);  // filled in by complete()
  file_.text("WAVE");
  file_.text("fmt ");
  file_.u32(16);
  file_.u16(1);  // PCM
  file_.u16(1);  // mono
  file_.u32(rate);
  file_.u32(rate * 2);  // bytes per second
  file_.u16(2);         // bytes per frame
  file_.u16(16);        // bits per sample
  file_.text("data");
  file_.u32(unknown);  // filled in by complete()
}

void WavWriter::append(const std::int16_t* samples, std::size_t count) {
  if (!file_.isOpen()) throw std::runtime_error("WAV: append to a file that is not open");
  // The cap leaves room for the 36 header bytes that the RIFF size also counts; a streamed file
  // stores no length, so it has no cap.
  if (!streaming_ && (samples_ + count) * 2 > kMaxDataBytes)
    throw std::runtime_error("WAV " + file_.path() + ": the recording exceeds the format's 4 GB limit");
  std::uint8_t block[4096];
  std::size_t done = 0;
  while (done < count) {
    std::size_t n = 0;
    for (; n < sizeof block / 2 && done + n < count; ++n) {
      // Low byte first on any host: -2 becomes 0xFFFE and is stored as FE FF.
      const auto v = static_cast<std::uint16_t>(samples[done + n]);
      block[2 * n] = static_cast<std::uint8_t>(v);
      block[2 * n + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    file_.bytes(block, 2 * n);
    done += n;
  }
  samples_ += count;
}

void WavWriter::complete() {
  if (!file_.isOpen() || file_.completed()) return;
  if (streaming_) {
    file_.complete();
    return;
  }
  const auto dataBytes = static_cast<std::uint32_t>(samples_ * 2);
  file_.patchU32(kDataSizeOffset, dataBytes);
  // The RIFF size leaves out its own first 8 bytes: 1000 samples give 2000 data bytes and a RIFF
  // size of 2036.
  file_.patchU32(kRiffSizeOffset, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes));
  file_.complete();
}

void WavWriter::commit() {
  if (!file_.isOpen()) return;
  complete();
  file_.commit();
}

void WavWriter::close() {
  complete();
  commit();
}

}  // namespace amber::host
