#pragma once
#include <cstdint>
#include <string>

#include "platform/host/outputs/binary_file.h"
#include "platform/machine/opl_chip.h"

namespace amber::host {

// A 16-bit PCM mono WAV file, written as the samples come. The header's sizes
// are filled in by close(). Errors throw std::runtime_error with the file's
// name and the reason.
class WavWriter {
 public:
  WavWriter() = default;
  explicit WavWriter(const std::string& path, int sampleRate = machine::OplChip::kSampleRate) {
    open(path, sampleRate);
  }
  // Closes an open file; a failure at that point is lost, so call close().
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void open(const std::string& path, int sampleRate = machine::OplChip::kSampleRate);
  void append(const std::int16_t* samples, std::size_t count);
  void close();

  bool isOpen() const { return file_.isOpen(); }
  std::uint64_t sampleCount() const { return samples_; }

 private:
  BinaryFile file_;
  std::uint64_t samples_ = 0;
};

}  // namespace amber::host
