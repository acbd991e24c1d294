#include "platform/machine/opl_chip.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <stdexcept>

extern "C" {
#include <adplug/fmopl.h>
#include <adplug/nukedopl.h>
}

namespace amber::machine {

namespace {

// One synthesis core: takes register writes, makes mono samples at the chip's rate.
class SynthCore {
 public:
  virtual ~SynthCore() = default;
  virtual void write(std::uint8_t reg, std::uint8_t value) = 0;
  virtual void generate(std::int16_t* out, std::size_t count) = 0;
};

// Nuked OPL3 driven directly, so that every write takes effect at the sample it
// is applied before (AdPlug's CNemuopl wrapper queues writes at least two
// samples apart, which would move closely spaced writes late).
class NukedCore final : public SynthCore {
 public:
  NukedCore() : chip_(std::make_unique<opl3_chip>()) {
    OPL3_Reset(chip_.get(), static_cast<Bit32u>(OplChip::kSampleRate));
  }
  void write(std::uint8_t reg, std::uint8_t value) override { OPL3_WriteReg(chip_.get(), reg, value); }
  void generate(std::int16_t* out, std::size_t count) override {
    Bit16s frame[2];
    for (std::size_t i = 0; i < count; ++i) {
      OPL3_Generate(chip_.get(), frame);
      out[i] = frame[0];  // in OPL2 mode both outputs carry the same mix
    }
  }

 private:
  std::unique_ptr<opl3_chip> chip_;
};

// MAME's YM3812 (the emulator inside AdPlug's CEmuopl), driven directly for
// one correction. This emulator, keying a slot off while it is still at the
// start of its attack (attack rate 0, or keyed on and off within one sample),
// jumps the envelope to full level, where a release rate of 0 then holds it:
// a silent channel becomes a loud one. The chip itself releases from where
// the envelope stands, so such a slot stays silent; after each key-off the
// correction puts it back in the state a reset slot has.
class MameCore final : public SynthCore {
 public:
  MameCore() : opl_(OPLCreate(OPL_TYPE_YM3812, kClock, OplChip::kSampleRate)) {
    if (opl_ == nullptr) throw std::runtime_error("cannot create the YM3812 emulator");
    OPLResetChip(opl_);
    // Learn the emulator's own envelope states rather than assume them.
    OPL_SLOT& slot = opl_->P_CH[0].SLOT[0];
    silent_ = {slot.evm, slot.evc, slot.eve, slot.evs};
    writeRegister(0xB0, 0x20);
    attackPhase_ = slot.evm;
    attackStart_ = slot.evc;
    OPLResetChip(opl_);
  }
  ~MameCore() override { OPLDestroy(opl_); }
  MameCore(const MameCore&) = delete;
  MameCore& operator=(const MameCore&) = delete;

  void write(std::uint8_t reg, std::uint8_t value) override {
    const bool keyOff = reg >= 0xB0 && reg <= 0xB8 && (value & 0x20) == 0;
    if (!keyOff) {
      writeRegister(reg, value);
      return;
    }
    OPL_CH& channel = opl_->P_CH[reg - 0xB0];
    bool unstarted[2];
    for (int i = 0; i < 2; ++i)
      unstarted[i] = channel.SLOT[i].evm == attackPhase_ && channel.SLOT[i].evc == attackStart_;
    writeRegister(reg, value);
    for (int i = 0; i < 2; ++i) {
      if (!unstarted[i]) continue;
      OPL_SLOT& slot = channel.SLOT[i];
      slot.evc = silent_.counter;
      slot.eve = silent_.end;
      slot.evs = silent_.step;
    }
  }
  void generate(std::int16_t* out, std::size_t count) override {
    constexpr std::size_t kChunk = 4096;
    while (count > 0) {
      const std::size_t n = std::min(count, kChunk);
      YM3812UpdateOne(opl_, out, static_cast<int>(n));
      // Half scale, as CEmuopl gives it: the same loudness as the Nuked core.
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(out[i] / 2);
      out += n;
      count -= n;
    }
  }

 private:
  static constexpr int kClock = 3'579'545;  // the AdLib's crystal: 49716 Hz x 72
  struct Envelope {
    UINT8 phase;
    INT32 counter, end, step;
  };
  void writeRegister(std::uint8_t reg, std::uint8_t value) {
    OPLWrite(opl_, 0, reg);
    OPLWrite(opl_, 1, value);
  }

  FM_OPL* opl_;
  Envelope silent_{};
  UINT8 attackPhase_ = 0;
  INT32 attackStart_ = 0;
};

std::unique_ptr<SynthCore> MakeCore(OplChip::Core core) {
  if (core == OplChip::Core::Mame) return std::make_unique<MameCore>();
  return std::make_unique<NukedCore>();
}

// Index of the first sample at or after virtual time t: floor(t * rate / 1 s),
// computed without overflow for any run length.
std::int64_t SampleIndex(Nanos t) {
  if (t <= 0) return 0;
  const std::int64_t seconds = t / kNanosPerSecond;
  const std::int64_t rest = t % kNanosPerSecond;
  return seconds * OplChip::kSampleRate + rest * OplChip::kSampleRate / kNanosPerSecond;
}

// The card's output is AC-coupled: a first-order high-pass at a few hertz takes
// away the constant level a frozen operator leaves, as the coupling capacitor did.
class DcBlocker {
 public:
  void process(std::int16_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const double x = samples[i];
      y_ = x - x1_ + kPole * y_;
      x1_ = x;
      samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(y_), -32768L, 32767L));
    }
  }

 private:
  static constexpr double kCornerHz = 5.0;
  static constexpr double kPole = 1.0 - 2.0 * 3.14159265358979323846 * kCornerHz / OplChip::kSampleRate;
  double x1_ = 0;
  double y_ = 0;
};

struct PendingWrite {
  std::int64_t sample;
  std::uint8_t reg;
  std::uint8_t value;
};

}  // namespace

struct OplChip::Impl {
  const VirtualClock& clock;
  std::unique_ptr<SynthCore> core;
  DcBlocker dcBlocker;
  std::array<std::uint8_t, 256> registers{};
  std::uint8_t latch = 0;
  std::vector<WriteListener> listeners;
  std::vector<PendingWrite> pending;
  std::int64_t rendered = 0;  // index of the next sample to make
  std::int64_t silentRun = 0;  // samples the core has made at exactly zero since its last write
  bool synthesis = false;

  Impl(const VirtualClock& c, Core kind) : clock(c), core(MakeCore(kind)) {}

  // Most of the run the chip is reset and silent. Once no channel or drum is
  // keyed and the core has made nothing but zero for a while, its envelopes
  // have all run out and it keeps making zero until the next write, so the
  // core need not be run for those samples.
  static constexpr std::int64_t kSilentBeforeIdle = 4096;

  bool anyKeyOn() const {
    for (int c = 0; c < 9; ++c)
      if (registers[static_cast<std::size_t>(0xB0 + c)] & 0x20) return true;
    return (registers[0xBD] & 0x1F) != 0;
  }
  bool idle() const { return silentRun >= kSilentBeforeIdle && !anyKeyOn(); }

  void applyToCore(std::uint8_t reg, std::uint8_t value) {
    core->write(reg, value);
    silentRun = 0;
  }

  void generateTo(std::int64_t sample, std::vector<std::int16_t>& out) {
    if (sample <= rendered) return;
    const std::size_t first = out.size();
    const auto count = static_cast<std::size_t>(sample - rendered);
    out.resize(first + count, 0);
    std::int16_t* made = out.data() + first;
    if (!idle()) {
      core->generate(made, count);
      std::size_t trailingZeros = 0;
      while (trailingZeros < count && made[count - 1 - trailingZeros] == 0) ++trailingZeros;
      silentRun = trailingZeros == count ? silentRun + static_cast<std::int64_t>(count)
                                         : static_cast<std::int64_t>(trailingZeros);
    }
    dcBlocker.process(made, count);
    rendered = sample;
  }

  void flushPending() {
    for (const PendingWrite& w : pending) applyToCore(w.reg, w.value);
    pending.clear();
  }
};

OplChip::OplChip(const VirtualClock& clock, Core core) : impl_(std::make_unique<Impl>(clock, core)) {}

OplChip::~OplChip() = default;

std::uint8_t OplChip::in(std::uint16_t port) {
  // An idle OPL2: no timer has expired, the undefined bits 1 and 2 read as set.
  if (port == kAddressPort) return 0x06;
  return 0xFF;
}

void OplChip::out(std::uint16_t port, std::uint8_t value) {
  Impl& s = *impl_;
  if (port == kAddressPort) {
    s.latch = value;
    return;
  }
  if (port != kDataPort) return;
  const Nanos now = s.clock.now();
  const std::uint8_t reg = s.latch;
  s.registers[reg] = value;
  for (const WriteListener& listener : s.listeners) listener(now, reg, value);
  if (s.synthesis)
    s.pending.push_back({SampleIndex(now), reg, value});
  else
    s.applyToCore(reg, value);  // keeps the core's registers current; no time passes for it
}

void OplChip::addWriteListener(WriteListener listener) { impl_->listeners.push_back(std::move(listener)); }

void OplChip::setSynthesis(bool on) {
  Impl& s = *impl_;
  if (on == s.synthesis) return;
  if (!on) s.flushPending();
  s.synthesis = on;
  // Sound starts at the moment synthesis is switched on.
  if (on) s.rendered = SampleIndex(s.clock.now());
}

bool OplChip::synthesis() const { return impl_->synthesis; }

void OplChip::renderUntil(Nanos t, std::vector<std::int16_t>& out) {
  Impl& s = *impl_;
  if (!s.synthesis) return;
  const std::int64_t end = SampleIndex(t);
  std::size_t applied = 0;
  for (; applied < s.pending.size() && s.pending[applied].sample < end; ++applied) {
    const PendingWrite& w = s.pending[applied];
    s.generateTo(w.sample, out);
    s.applyToCore(w.reg, w.value);
  }
  s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(applied));
  s.generateTo(end, out);
}

std::uint8_t OplChip::reg(std::uint8_t index) const { return impl_->registers[index]; }

}  // namespace amber::machine
