#include "platform/machine/opl_chip.h"

#include <algorithm>
#include <array>

#include "platform/machine/dc_blocker.h"
#include "platform/machine/opl_core.h"

namespace amber::machine {

namespace {

// Index of the first sample at or after virtual time t: floor(t * rate / 1 s),
// computed without overflow for any run length.
std::int64_t SampleIndex(Nanos t) {
  if (t <= 0) return 0;
  const std::int64_t seconds = t / kNanosPerSecond;
  const std::int64_t rest = t % kNanosPerSecond;
  return seconds * OplChip::kSampleRate + rest * OplChip::kSampleRate / kNanosPerSecond;
}

struct PendingWrite {
  std::int64_t sample;
  std::uint8_t reg;
  std::uint8_t value;
};

}  // namespace

struct OplChip::Impl {
  const VirtualClock& clock;
  std::unique_ptr<OplCore> core;
  DcBlocker dcBlocker;
  std::array<std::uint8_t, 256> registers{};
  std::uint8_t latch = 0;
  std::vector<WriteListener> listeners;
  std::vector<PendingWrite> pending;
  std::int64_t rendered = 0;    // index of the next sample to make
  std::int64_t steadyRun = 0;   // trailing samples the core has made at one level since its last write
  std::int16_t lastLevel = 0;   // the core's last sample
  bool holding = false;         // the core's sound cannot change before the next write
  bool idleShortcut = true;
  std::int64_t heldSamples = 0;
  bool synthesis = false;

  Impl(const VirtualClock& c, Core kind) : clock(c), core(kind == Core::Mame ? MakeMameCore() : MakeNukedCore()) {}

  // Most of the run the chip is reset and quiet. Once no channel or drum is
  // keyed and the core's output has not moved for a while, the core is asked
  // whether anything in it can still move before the next write; if nothing
  // can, it holds its level (which the DC blocker then takes to silence)
  // without computing every sample, until the next write.
  static constexpr std::int64_t kSteadyBeforeIdle = 4096;

  bool anyKeyOn() const {
    for (int c = 0; c < 9; ++c)
      if (registers[static_cast<std::size_t>(0xB0 + c)] & 0x20) return true;
    return (registers[0xBD] & 0x1F) != 0;
  }
  bool idle() {
    if (!idleShortcut) return false;
    if (!holding && steadyRun >= kSteadyBeforeIdle && !anyKeyOn()) holding = core->settled();
    return holding;
  }

  void applyToCore(std::uint8_t reg, std::uint8_t value) {
    core->write(reg, value);
    steadyRun = 0;
    holding = false;
  }

  // Makes the samples up to `sample`, in slices, so that a long stretch after
  // the last write is held from the moment the core settles however the
  // caller slices its renders.
  void generateTo(std::int64_t sample, std::vector<std::int16_t>& out) {
    if (sample <= rendered) return;
    const std::size_t first = out.size();
    const auto count = static_cast<std::size_t>(sample - rendered);
    out.resize(first + count, 0);
    std::int16_t* made = out.data() + first;
    for (std::size_t done = 0; done < count;) {
      if (idle()) {
        core->hold(made + done, count - done);
        heldSamples += static_cast<std::int64_t>(count - done);
        break;
      }
      const std::size_t n = std::min(count - done, static_cast<std::size_t>(kSteadyBeforeIdle));
      generateSteadily(made + done, n);
      done += n;
    }
    dcBlocker.process(made, count);
    rendered = sample;
  }

  // Runs the core and keeps count of how long its output has stood still.
  void generateSteadily(std::int16_t* made, std::size_t count) {
    core->generate(made, count);
    const std::int16_t level = made[count - 1];
    std::size_t same = 0;
    while (same < count && made[count - 1 - same] == level) ++same;
    steadyRun = same == count && level == lastLevel ? steadyRun + static_cast<std::int64_t>(count)
                                                    : static_cast<std::int64_t>(same);
    lastLevel = level;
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

std::int64_t OplChip::SampleIndexAt(Nanos t) { return SampleIndex(t); }

std::uint8_t OplChip::reg(std::uint8_t index) const { return impl_->registers[index]; }

void OplChip::setIdleShortcut(bool on) { impl_->idleShortcut = on; }

std::int64_t OplChip::heldSamples() const { return impl_->heldSamples; }

}  // namespace amber::machine
