#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/outputs/binary_file.h"
#include "platform/machine/clock.h"

namespace amber::host {

// A capture of the FM chip's register writes in a format that existing players
// read. Times are virtual times; a capture measures them from its origin, and
// writes stamped before the origin are placed at its start (so a capture begun
// late still sets up the chip). The file is written under a scratch name until
// it is committed (see OutputFile). Errors throw std::runtime_error.
class OplCapture {
 public:
  enum class Format { Dro, Vgm };
  virtual ~OplCapture() = default;

  // The format a file name asks for, by its extension: ".dro" (DOSBox Raw
  // OPL 2.0) or ".vgm" (VGM 1.51); nothing for any other.
  static std::optional<Format> FormatFor(const std::string& path);
  static std::unique_ptr<OplCapture> create(const std::string& path, machine::Nanos origin = 0);

  // Writes must come in time order.
  virtual void write(machine::Nanos time, std::uint8_t reg, std::uint8_t value) = 0;
  // Ends the capture at endTime: the file is whole, not yet under its name.
  virtual void complete(machine::Nanos endTime) = 0;
  // Gives the completed capture its name.
  void commit() { file_.commit(); }
  // Throws the capture away; what had its name before stays.
  void discard() { file_.discard(); }
  bool straight() const { return file_.straight(); }
  const OutputFile& file() const { return file_.file(); }
  // complete() and commit().
  void finish(machine::Nanos endTime) {
    complete(endTime);
    commit();
  }

 protected:
  explicit OplCapture(const std::string& path) : file_(path) {}
  BinaryFile file_;
};

// DOSBox Raw OPL 2.0: register writes with delays in whole milliseconds.
// Writes to register numbers an OPL2 does not have are left out; they have no
// effect on the chip, and the format's table holds at most 128 registers.
class DroCapture final : public OplCapture {
 public:
  DroCapture(const std::string& path, machine::Nanos origin);
  ~DroCapture() override;
  void write(machine::Nanos time, std::uint8_t reg, std::uint8_t value) override;
  void complete(machine::Nanos endTime) override;

 private:
  void delayTo(std::uint64_t ms);

  machine::Nanos origin_;
  std::uint8_t codeOf_[256];  // 0xFF: not an OPL2 register
  std::uint8_t shortDelayCode_ = 0, longDelayCode_ = 0;
  std::uint64_t pairsOffset_ = 0;
  std::uint64_t pairs_ = 0;
  std::uint64_t ms_ = 0;  // time already covered by delays
};

// VGM 1.51 with a YM3812: every write at its exact 44.1 kHz sample.
class VgmCapture final : public OplCapture {
 public:
  VgmCapture(const std::string& path, machine::Nanos origin);
  ~VgmCapture() override;
  void write(machine::Nanos time, std::uint8_t reg, std::uint8_t value) override;
  void complete(machine::Nanos endTime) override;

  static constexpr std::uint32_t kSampleRate = 44100;

 private:
  void waitTo(std::uint64_t sample);

  machine::Nanos origin_;
  std::uint64_t sample_ = 0;  // samples already covered by waits
};

}  // namespace amber::host
