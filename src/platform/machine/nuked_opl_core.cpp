// Nuked OPL3 driven directly, so that every write takes effect at the sample it
// is applied before (AdPlug's CNemuopl wrapper queues writes at least two
// samples apart, which would move closely spaced writes late).
#include <algorithm>
#include <array>

#include "platform/machine/opl_chip.h"
#include "platform/machine/opl_core.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace amber::machine {

namespace {

constexpr int kSlots = 36;  // both register banks; the second stays at its reset state
// In percussion mode the noise generator sets part of the phase of the hi-hat
// (channel 7's first operator) and of the snare drum (its second).
constexpr int kHiHatSlot = 13;
constexpr int kSnareSlot = 16;
constexpr Bit16s kSilentEnvelope = 0x1FF;  // the envelope's full attenuation
constexpr int kTremoloSteps = 210;         // one tremolo cycle, rising then falling

// The core's envelope states are its own numbering; read them off a chip
// rather than assume them: the state a reset leaves, and the one after a key-off.
struct EnvelopeStates {
  Bit8u off = 0;
  Bit8u release = 0;
};

EnvelopeStates LearnEnvelopeStates() {
  auto chip = std::make_unique<opl3_chip>();
  OPL3_Reset(chip.get(), static_cast<Bit32u>(OplChip::kSampleRate));
  EnvelopeStates states;
  states.off = chip->slot[0].eg_gen;
  OPL3_WriteReg(chip.get(), 0xB0, 0x20);
  OPL3_WriteReg(chip.get(), 0xB0, 0x00);
  states.release = chip->slot[0].eg_gen;
  return states;
}

const EnvelopeStates& States() {
  static const EnvelopeStates states = LearnEnvelopeStates();
  return states;
}

// What one sample feeds back into the next: each operator's output, the one
// before it, and its feedback term.
struct SlotOutputs {
  Bit16s out = 0, prout = 0, fbmod = 0;
  bool operator==(const SlotOutputs&) const = default;
};
using Outputs = std::array<SlotOutputs, kSlots>;

Outputs OutputsOf(const opl3_chip& chip) {
  Outputs o;
  for (int i = 0; i < kSlots; ++i) o[i] = {chip.slot[i].out, chip.slot[i].prout, chip.slot[i].fbmod};
  return o;
}

// The phase generator adds (F-number << block) / 2, times the multiple, every
// sample. Where that is zero even at the widest vibrato excursion the phase
// stands still.
bool PhaseMoves(const opl3_slot& slot) {
  unsigned fNumber = slot.channel->f_num;
  if (slot.reg_vib != 0) fNumber += (fNumber >> 7) & 7;
  return ((fNumber << slot.channel->block) >> 1) != 0;
}

// What every sample does to the chip-wide counters, done for n samples at once:
// the 16-bit timer that clocks the envelopes, the tremolo position (a step
// whenever the timer's low 6 bits are all set), the vibrato position (low 10
// bits), the 23-bit noise generator, and the write queue's sample count.
void AdvanceCounters(opl3_chip& chip, std::uint64_t n) {
  if (n == 0) return;
  const std::uint64_t timer = chip.timer;
  chip.tremolopos = static_cast<Bit8u>((chip.tremolopos + ((timer & 0x3F) + n) / 64) % kTremoloSteps);
  const int fromPeak = chip.tremolopos < kTremoloSteps / 2 ? chip.tremolopos : kTremoloSteps - chip.tremolopos;
  chip.tremolo = static_cast<Bit8u>(fromPeak >> chip.tremoloshift);
  chip.vibpos = static_cast<Bit8u>((chip.vibpos + ((timer & 0x3FF) + n) / 1024) & 7);
  chip.timer = static_cast<Bit16u>(timer + n);
  Bit32u noise = chip.noise;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (noise & 1) noise ^= 0x800302;
    noise >>= 1;
  }
  chip.noise = noise;
  chip.writebuf_samplecnt += n;
}

class NukedCore final : public OplCore {
 public:
  NukedCore() : chip_(std::make_unique<opl3_chip>()) {
    OPL3_Reset(chip_.get(), static_cast<Bit32u>(OplChip::kSampleRate));
  }

  void write(std::uint8_t reg, std::uint8_t value) override {
    OPL3_WriteReg(chip_.get(), reg, value);
    lastStepKnown_ = false;
  }

  void generate(std::int16_t* out, std::size_t count) override {
    if (count == 0) return;
    for (std::size_t i = 0; i + 1 < count; ++i) out[i] = generateOne();
    beforeLastStep_ = OutputsOf(*chip_);
    out[count - 1] = generateOne();
    lastStepKnown_ = true;
  }

  // Settled when no operator's envelope or phase can move, none sounds in a
  // way the free-running counters reach, and the last sample fed back exactly
  // what it was fed: each sample is then the same function of the same inputs.
  bool settled() const override {
    const opl3_chip& chip = *chip_;
    if (!lastStepKnown_ || chip.newm != 0) return false;
    const bool percussion = (chip.rhy & 0x20) != 0;
    const EnvelopeStates& states = States();
    for (int i = 0; i < kSlots; ++i) {
      const opl3_slot& slot = chip.slot[i];
      if (slot.key != 0 || slot.reg_wf > 3 || PhaseMoves(slot)) return false;
      // Fully attenuated, an operator gives only the sign of its phase, which
      // neither the tremolo nor the noise bits reach.
      if (slot.eg_gen == states.off) continue;
      // A release at rate 0 stops where it stands and the operator keeps
      // sounding at that level: steady only if the tremolo is not on it and
      // the noise not in its phase.
      if (slot.eg_gen != states.release || slot.eg_rate != 0 || slot.eg_rout >= kSilentEnvelope) return false;
      if (slot.trem == &chip.tremolo) return false;
      if (percussion && (i == kHiHatSlot || i == kSnareSlot)) return false;
    }
    return OutputsOf(chip) == beforeLastStep_;
  }

  void hold(std::int16_t* out, std::size_t count) override {
    if (count == 0) return;
    AdvanceCounters(*chip_, count - 1);
    // The core makes the last sample itself, so that what it derives from the
    // counters (envelope increments, tremolo level) stands as after a full run.
    beforeLastStep_ = OutputsOf(*chip_);
    std::fill(out, out + count, generateOne());
  }

 private:
  std::int16_t generateOne() {
    Bit16s frame[2];
    OPL3_Generate(chip_.get(), frame);
    return frame[0];  // in OPL2 mode both outputs carry the same mix
  }

  std::unique_ptr<opl3_chip> chip_;
  Outputs beforeLastStep_{};
  bool lastStepKnown_ = false;
};

}  // namespace

std::unique_ptr<OplCore> MakeNukedCore() { return std::make_unique<NukedCore>(); }

}  // namespace amber::machine
