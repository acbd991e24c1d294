#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/io_bus.h"

namespace amber::machine {

// The OPL2 FM chip behind ports 0x388 (address latch / status) and 0x389 (data).
// Register writes are stamped with the virtual time at which they reach the chip
// and are applied at that exact sample when the sound is rendered.
class OplChip : public PortDevice {
 public:
  enum class Core { Nuked, Mame };
  static constexpr int kSampleRate = 49716;
  static constexpr std::uint16_t kAddressPort = 0x388;
  static constexpr std::uint16_t kDataPort = 0x389;

  using WriteListener = std::function<void(Nanos time, std::uint8_t reg, std::uint8_t value)>;

  OplChip(const VirtualClock& clock, Core core);
  ~OplChip() override;

  std::uint8_t in(std::uint16_t port) override;
  void out(std::uint16_t port, std::uint8_t value) override;

  // Called for every register write, in order (trace, register captures).
  void addWriteListener(WriteListener listener);

  // Synthesis runs only while enabled; while disabled the writes are still
  // applied to the register file, but no samples are made.
  void setSynthesis(bool on);
  bool synthesis() const;

  // Appends the mono 16-bit samples from the end of the last render up to
  // virtual time t (sample n sits at n / kSampleRate seconds).
  void renderUntil(Nanos t, std::vector<std::int16_t>& out);

  // Index of the first sample at or after virtual time t (sample n sits at
  // n / kSampleRate seconds): after renderUntil(t) the next sample made is this one.
  static std::int64_t SampleIndexAt(Nanos t);

  // The register file as last written (for tests).
  std::uint8_t reg(std::uint8_t index) const;

  // While the core shows that its sound cannot change before the next write,
  // its samples are made without running it sample by sample (on by default).
  // Off, every sample is computed: the reference the shortcut must match.
  void setIdleShortcut(bool on);
  // Samples made that way so far (for tests and benchmarks).
  std::int64_t heldSamples() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace amber::machine
