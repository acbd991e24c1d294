// How fast the FM chip renders, for each synthesis core: samples made per
// second of host time, and that as a multiple of real time (49716 samples/s).
// Three loads: one held note; the spectrum scene's pattern of a chip reset,
// an instrument and a chord every ~90 ms (the writes cost time too); and the
// quiet chip the scene leaves after its last reset, which holds its level
// without running the core.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/machine/opl_chip.h"

namespace {

using amber::machine::Nanos;
using amber::machine::OplChip;
using amber::machine::VirtualClock;

constexpr Nanos kUs = amber::machine::kNanosPerMicro;
constexpr Nanos kMs = amber::machine::kNanosPerMilli;

struct Chip {
  explicit Chip(OplChip::Core core) : chip(clock, core) { chip.setSynthesis(true); }
  void write(std::uint8_t reg, std::uint8_t val) {
    chip.out(OplChip::kAddressPort, reg);
    chip.out(OplChip::kDataPort, val);
    clock.advanceTo(clock.now() + 43 * kUs);  // as the driver paces its writes
  }
  void instrument() {
    const std::uint8_t regs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
    const std::uint8_t bytes[11] = {0x01, 0x01, 0x58, 0x00, 0xF7, 0xE5, 0x3C, 0x4C, 0x00, 0x00, 0x06};
    for (int i = 0; i < 11; ++i) write(regs[i], bytes[i]);
  }
  VirtualClock clock;
  OplChip chip;
};

void Report(benchmark::State& state, std::int64_t samples) {
  state.SetItemsProcessed(samples);
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(samples) / OplChip::kSampleRate, benchmark::Counter::kIsRate);
}

void HeldNote(benchmark::State& state) {
  const auto core = static_cast<OplChip::Core>(state.range(0));
  Chip c(core);
  c.instrument();
  c.write(0xA0, 0x41);
  c.write(0xB0, 0x32);
  std::vector<std::int16_t> out;
  out.reserve(1 << 16);
  std::int64_t samples = 0;
  for (auto _ : state) {
    // One refresh's worth of sound at a time, as the machine asks for it.
    c.clock.advanceTo(c.clock.now() + 16'683 * kUs);
    out.clear();
    c.chip.renderUntil(c.clock.now(), out);
    samples += static_cast<std::int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, samples);
}

void SceneNotes(benchmark::State& state) {
  const auto core = static_cast<OplChip::Core>(state.range(0));
  Chip c(core);
  std::vector<std::int16_t> out;
  out.reserve(1 << 16);
  std::int64_t samples = 0;
  for (auto _ : state) {
    for (int reg = 0x01; reg <= 0xF5; ++reg) c.write(static_cast<std::uint8_t>(reg), 0);
    c.write(0x01, 0x20);
    c.write(0xBD, 0x20);
    c.instrument();
    for (std::uint8_t ch = 0; ch < 4; ++ch) {
      c.write(static_cast<std::uint8_t>(0xA0 + ch), 0x41);
      c.write(static_cast<std::uint8_t>(0xB0 + ch), 0x32);
      c.clock.advanceTo(c.clock.now() + (ch == 3 ? 1 : 10) * kMs);
    }
    for (int ch = 3; ch >= 0; --ch) {
      c.write(static_cast<std::uint8_t>(0xB0 + ch), 0);
      c.clock.advanceTo(c.clock.now() + 10 * kMs);
    }
    out.clear();
    c.chip.renderUntil(c.clock.now(), out);
    samples += static_cast<std::int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  Report(state, samples);
}

void AfterTheLastReset(benchmark::State& state) {
  const auto core = static_cast<OplChip::Core>(state.range(0));
  Chip c(core);
  c.instrument();
  c.write(0xA0, 0x41);
  c.write(0xB0, 0x32);
  c.clock.advanceTo(c.clock.now() + 60 * kMs);
  c.write(0xB0, 0x12);
  c.clock.advanceTo(c.clock.now() + 20 * kMs);
  for (int reg = 0x01; reg <= 0xF5; ++reg) c.write(static_cast<std::uint8_t>(reg), 0);
  c.write(0x01, 0x20);
  c.write(0xBD, 0x20);
  std::vector<std::int16_t> out;
  out.reserve(1 << 16);
  c.clock.advanceTo(c.clock.now() + 200 * kMs);
  c.chip.renderUntil(c.clock.now(), out);  // long enough for the chip to settle
  const std::int64_t heldBefore = c.chip.heldSamples();
  std::int64_t samples = 0;
  for (auto _ : state) {
    c.clock.advanceTo(c.clock.now() + 16'683 * kUs);
    out.clear();
    c.chip.renderUntil(c.clock.now(), out);
    samples += static_cast<std::int64_t>(out.size());
    benchmark::DoNotOptimize(out.data());
  }
  if (c.chip.heldSamples() - heldBefore != samples) state.SkipWithError("the quiet chip was not held");
  Report(state, samples);
}

void Cores(benchmark::internal::Benchmark* b) {
  b->ArgName("core");
  b->Arg(static_cast<int>(OplChip::Core::Nuked));
  b->Arg(static_cast<int>(OplChip::Core::Mame));
}

}  // namespace

BENCHMARK(HeldNote)->Apply(Cores);
BENCHMARK(SceneNotes)->Apply(Cores);
BENCHMARK(AfterTheLastReset)->Apply(Cores);
