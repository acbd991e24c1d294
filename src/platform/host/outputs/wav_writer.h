#pragma once
#include <cstdint>
#include <string>

#include "platform/host/outputs/binary_file.h"
#include "platform/machine/opl_chip.h"

namespace amber::host {

// A 16-bit PCM mono WAV file, written as the samples come, under a scratch
// name until it is whole (see OutputFile). The header's sizes are filled in
// by complete(). Where the output cannot be gone back over (a pipe, a FIFO,
// a terminal) the header is the streaming one instead: both sizes 0xFFFFFFFF,
// which readers of a stream (sox, ffmpeg) take as "until the end". Errors
// throw std::runtime_error with the file's name and the reason.
class WavWriter {
 public:
  WavWriter() = default;
  explicit WavWriter(const std::string& path, int sampleRate = machine::OplChip::kSampleRate) {
    open(path, sampleRate);
  }
  // A file never closed (or committed) is thrown away.
  ~WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void open(const std::string& path, int sampleRate = machine::OplChip::kSampleRate);
  void append(const std::int16_t* samples, std::size_t count);
  // Fills in the header and flushes: whole, but not yet under its name.
  void complete();
  // Gives the completed file its name.
  void commit();
  // complete() and commit().
  void close();
  void discard() { file_.discard(); }

  bool isOpen() const { return file_.isOpen(); }
  bool straight() const { return file_.straight(); }
  const OutputFile& file() const { return file_.file(); }
  std::uint64_t sampleCount() const { return samples_; }

 private:
  BinaryFile file_;
  std::uint64_t samples_ = 0;
  bool streaming_ = false;
};

}  // namespace amber::host
