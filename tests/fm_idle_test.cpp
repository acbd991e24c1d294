// The FM chip's idle shortcut: once nothing in the core can move before the
// next write, its level is held without running it sample by sample. Every
// case here is rendered twice, with the shortcut and with every sample
// computed, and the two must agree to the sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/machine/dc_blocker.h"
#include "platform/machine/opl_chip.h"
#include "support/fm_support.h"
#include "support/run_dir_copy.h"
#include "support/wav_file.h"

namespace amber::machine {
namespace {

constexpr Nanos kMs = kNanosPerMilli;
constexpr Nanos kRefresh = 14'268'000;  // the machine hands over sound once a refresh

struct Write {
  Nanos time;
  std::uint8_t reg, value;
};

// Plays `writes` into a chip of its own, rendering a refresh at a time as the
// machine does, up to `end`.
struct Played {
  std::vector<std::int16_t> samples;
  std::int64_t held = 0;
};

Played Play(OplChip::Core core, bool shortcut, const std::vector<Write>& writes, Nanos end) {
  std::srand(1);  // the MAME core's drums draw their noise from rand(): each render from the same start
  VirtualClock clock;
  OplChip chip(clock, core);
  chip.setIdleShortcut(shortcut);
  chip.setSynthesis(true);
  Played p;
  Nanos rendered = 0;
  auto renderTo = [&](Nanos t) {
    for (; rendered + kRefresh <= t; rendered += kRefresh) chip.renderUntil(rendered + kRefresh, p.samples);
  };
  for (const Write& w : writes) {
    renderTo(w.time);
    clock.advanceTo(w.time);
    chip.out(OplChip::kAddressPort, w.reg);
    chip.out(OplChip::kDataPort, w.value);
  }
  renderTo(end);
  clock.advanceTo(end);
  chip.renderUntil(end, p.samples);
  p.held = chip.heldSamples();
  return p;
}

std::int64_t Samples(Nanos t) { return static_cast<std::int64_t>(testing::SampleAt(t)); }

// A melodic note whose sound depends on everything that runs on its own while
// the chip idles: tremolo and vibrato at their deeper settings, attack, decay
// and release slow enough to be stepped by the envelope clock, feedback; and
// in percussion mode a hi-hat and a snare drum, whose phase takes the noise.
std::vector<Write> NoteThenIdleThenNote(Nanos idle) {
  std::vector<Write> w;
  auto at = [&](Nanos t, std::initializer_list<std::pair<int, int>> regs) {
    for (const auto& [reg, value] : regs) w.push_back({t, static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value)});
  };
  at(0, {{0x01, 0x20}, {0xBD, 0xE0},
         // channel 0: tremolo, vibrato, sustained, multiple 1
         {0x20, 0xE1}, {0x23, 0xE1}, {0x40, 0x12}, {0x43, 0x00}, {0x60, 0x86}, {0x63, 0x75},
         {0x80, 0x4A}, {0x83, 0x3A}, {0xC0, 0x0E}, {0xE0, 0x00}, {0xE3, 0x00},
         // hi-hat (channel 7's first operator) and snare drum (its second)
         {0x31, 0x02}, {0x51, 0x00}, {0x71, 0xC8}, {0x91, 0x4A},
         {0x34, 0x02}, {0x54, 0x00}, {0x74, 0xC8}, {0x94, 0x4A}});
  auto pitches = [&](Nanos t) { at(t, {{0xA0, 0x41}, {0xA7, 0x50}, {0xB7, 0x09}, {0xA8, 0x80}, {0xB8, 0x09}}); };
  auto notes = [&](Nanos t) {
    pitches(t);
    at(t, {{0xB0, 0x32}, {0xBD, 0xE9}});  // key on, block 4; snare and hi-hat struck
    at(t + 150 * kMs, {{0xB0, 0x12}, {0xBD, 0xE0}});
  };
  notes(10 * kMs);
  // Once the release has run out, every pitch is cleared, as the driver's reset
  // does: the phases stand still and the chip has nothing left that moves.
  at(700 * kMs, {{0xA0, 0}, {0xA7, 0}, {0xA8, 0}, {0xB0, 0}, {0xB7, 0}, {0xB8, 0}});
  notes(700 * kMs + idle);
  return w;
}

class HeldThroughIdle : public ::testing::TestWithParam<OplChip::Core> {};

INSTANTIATE_TEST_SUITE_P(Cores, HeldThroughIdle, ::testing::Values(OplChip::Core::Nuked, OplChip::Core::Mame),
                         [](const auto& p) { return p.param == OplChip::Core::Nuked ? "Nuked" : "Mame"; });

TEST_P(HeldThroughIdle, ANoteAfterALongIdleIsTheNoteEverySampleComputedGives) {
  // Idles that end at different points of the envelope clock (16 bits), the
  // tremolo (210 steps of 64 samples) and the vibrato (8 of 1024).
  for (const Nanos idle : {1'300 * kMs + 7'777, 3'333 * kMs}) {
    const auto writes = NoteThenIdleThenNote(idle);
    const Nanos end = 700 * kMs + idle + 400 * kMs;
    const Played every = Play(GetParam(), false, writes, end);
    const Played held = Play(GetParam(), true, writes, end);
    ASSERT_EQ(every.samples.size(), static_cast<std::size_t>(Samples(end)));
    EXPECT_EQ(every.held, 0);
    // Held from soon after the pitches were cleared up to the next note.
    EXPECT_GT(held.held, Samples(idle) - Samples(150 * kMs)) << "idle " << idle;
    // The second note sounds, and sounds as the first did not quite: the
    // counters have moved on, which is what must be carried over.
    const std::size_t second = testing::SampleAt(700 * kMs + idle);
    EXPECT_GT(testing::Rms(every.samples, second, second + 7000), 1000) << "idle " << idle;
    EXPECT_LT(testing::Rms(every.samples, second - 9000, second), 1) << "idle " << idle;
    const std::vector<std::int16_t> first(every.samples.begin() + static_cast<std::ptrdiff_t>(testing::SampleAt(10 * kMs)),
                                          every.samples.begin() + static_cast<std::ptrdiff_t>(testing::SampleAt(160 * kMs)));
    const std::vector<std::int16_t> again(every.samples.begin() + static_cast<std::ptrdiff_t>(second),
                                          every.samples.begin() + static_cast<std::ptrdiff_t>(second + first.size()));
    EXPECT_NE(first, again);
    auto mismatch = std::mismatch(every.samples.begin(), every.samples.end(), held.samples.begin(), held.samples.end());
    EXPECT_TRUE(mismatch.first == every.samples.end() && mismatch.second == held.samples.end())
        << "idle " << idle << ": first difference at sample " << (mismatch.first - every.samples.begin()) << " of "
        << every.samples.size() << " (the second note starts at " << second << ")";
  }
}

TEST(IdleShortcut, AQuietOperatorWhosePhaseStillCreepsIsNotHeld) {
  // Nothing keyed and the output at zero for over five seconds, but the
  // phase still moves one step a sample: when it reaches the negative half
  // wave the fully attenuated operator's output turns from 0 to -1. Whatever
  // judged idleness by the output alone would hold the zero and miss it.
  const std::vector<Write> writes = {{0, 0x20, 0x01}, {0, 0x23, 0x01}, {0, 0xA0, 0x02}, {0, 0xB0, 0x00}};
  const Nanos end = 5'600 * kMs;
  const Played every = Play(OplChip::Core::Nuked, false, writes, end);
  const Played held = Play(OplChip::Core::Nuked, true, writes, end);
  const auto firstSound = std::find_if(every.samples.begin(), every.samples.end(), [](std::int16_t s) { return s != 0; });
  ASSERT_NE(firstSound, every.samples.end());
  EXPECT_GT(firstSound - every.samples.begin(), Samples(5'000 * kMs));
  EXPECT_EQ(held.held, 0);
  EXPECT_EQ(held.samples, every.samples);
}

TEST(IdleShortcut, AFeedbackLoopThatStillCyclesIsNotHeld) {
  // Everything stands still but one operator's feedback: stopped exactly on
  // the edge of its negative half wave, at full feedback, its output goes
  // round -1, 0, 0 for ever while the carrier it modulates, stopped a quarter
  // wave earlier, stays at 0. The chip's output never moves, but the next
  // note starts from wherever that loop stands, so it must not be held.
  auto at = [](std::int64_t sample) { return (sample * kNanosPerSecond + OplChip::kSampleRate - 1) / OplChip::kSampleRate; };
  const std::int64_t keyOn = 1000;
  const std::int64_t frozen = keyOn + 131072;  // the modulator's phase at 2 a sample reaches half a wave
  const std::vector<Write> writes = {
      {0, 0x20, 0x01},            {0, 0x23, 0x00},  // multiples 1 and 1/2
      {0, 0x60, 0xF0},            {0, 0x63, 0xF0},  // instant attack
      {0, 0x80, 0x0F},            {0, 0x83, 0x0F},  // and a fast release
      {0, 0xC0, 0x0E},                              // full feedback, the modulator into the carrier
      {at(keyOn), 0xA0, 0x04},    {at(keyOn), 0xB0, 0x20},
      {at(keyOn + 100), 0xB0, 0x00},
      {at(frozen), 0xA0, 0x00},  // the pitch cleared: both phases stop
      {at(frozen + 50'000), 0xA0, 0x41}, {at(frozen + 50'000), 0xB0, 0x32}};
  const Nanos end = at(frozen + 60'000);
  const Played every = Play(OplChip::Core::Nuked, false, writes, end);
  const Played held = Play(OplChip::Core::Nuked, true, writes, end);
  const auto from = every.samples.begin() + frozen + 4096;
  EXPECT_TRUE(std::all_of(from, every.samples.begin() + frozen + 50'000, [](std::int16_t s) { return s == 0; }));
  EXPECT_EQ(held.held, 0);
  EXPECT_EQ(held.samples, every.samples);
}

TEST(IdleShortcut, AWriteEndsTheHoldAtItsOwnSample) {
  // A long silent stretch, then a note keyed at an odd moment: with the
  // shortcut the chip had been held, and the note's first sound lands on the
  // same sample as when every sample is computed.
  const Nanos keyAt = 2'000 * kMs + 12'345;
  const std::vector<Write> writes = {{0, 0x20, 0x01}, {0, 0x23, 0x01}, {0, 0x63, 0xF0}, {0, 0x83, 0x0F},
                                     {0, 0xC0, 0x01}, {keyAt, 0xA0, 0x41}, {keyAt, 0xB0, 0x32}};
  for (const OplChip::Core core : {OplChip::Core::Nuked, OplChip::Core::Mame}) {
    const Played every = Play(core, false, writes, 2'100 * kMs);
    const Played held = Play(core, true, writes, 2'100 * kMs);
    EXPECT_GT(held.held, Samples(1'900 * kMs));
    const auto onset = std::find_if(held.samples.begin(), held.samples.end(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(onset, held.samples.end());
    EXPECT_NEAR(static_cast<double>(onset - held.samples.begin()), static_cast<double>(Samples(keyAt)), 4);
    EXPECT_EQ(held.samples, every.samples);
  }
}

TEST(DcBlocker, ComingToRestChangesNoSample) {
  // The filter passes a constant input straight through once its state stops
  // changing; up to then, and after the input moves again, it is the plain
  // first-order high-pass. Long enough for the decay to run into the
  // subnormal range and stop there.
  std::vector<std::int16_t> input(2'800'000, 0);
  for (std::size_t i = 1000; i < 1'600'000; ++i) input[i] = -2;
  for (std::size_t i = 1'600'000; i < 1'610'000; ++i) input[i] = static_cast<std::int16_t>((i * 7919) % 4001 - 2000);
  for (std::size_t i = 1'610'000; i < input.size(); ++i) input[i] = 300;
  std::vector<std::int16_t> expected(input.size());
  const double pole = 1.0 - 2.0 * 3.14159265358979323846 * 5.0 / OplChip::kSampleRate;
  double x1 = 0, y = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    y = input[i] - x1 + pole * y;
    x1 = input[i];
    expected[i] = static_cast<std::int16_t>(std::clamp(std::lround(y), -32768L, 32767L));
  }
  for (const std::size_t slice : {std::size_t{1}, std::size_t{713}, input.size()}) {
    DcBlocker blocker;
    std::vector<std::int16_t> out = input;
    for (std::size_t at = 0; at < out.size(); at += slice) blocker.process(out.data() + at, std::min(slice, out.size() - at));
    EXPECT_EQ(out, expected) << "slices of " << slice;
  }
  EXPECT_EQ(expected[1'599'999], 0);  // the held level has been taken away
}

// The whole demo's sound as the program writes it equals its register writes
// (from its own trace) played back with every sample computed.
class WholeDemoWav : public ::testing::TestWithParam<OplChip::Core> {};

INSTANTIATE_TEST_SUITE_P(Cores, WholeDemoWav, ::testing::Values(OplChip::Core::Nuked, OplChip::Core::Mame),
                         [](const auto& p) { return p.param == OplChip::Core::Nuked ? "Nuked" : "Mame"; });

TEST_P(WholeDemoWav, IsEverySampleComputedFromItsOwnWrites) {
  testing::RunDirCopy run("whole-demo-wav");
  const char* core = GetParam() == OplChip::Core::Nuked ? "nuked" : "mame";
  const auto result = run.run({"--headless", "--quiet", "--seed", "7", "--opl-core", core, "--wav", run.file("a.wav"),
                               "--trace", run.file("t.jsonl")});
  ASSERT_EQ(result.exitStatus, 0) << run.output();
  const std::vector<std::int16_t> wav = testing::WavSamples(run.file("a.wav"));
  std::vector<Write> writes;
  for (const testing::TraceLine& line : run.trace("t.jsonl"))
    if (line["ev"] == "opl")
      writes.push_back({std::llround(line.number("t") * 1e6), static_cast<std::uint8_t>(std::stoi(line["reg"])),
                        static_cast<std::uint8_t>(std::stoi(line["val"]))});
  ASSERT_GT(writes.size(), 10'000u);
  ASSERT_GT(wav.size(), static_cast<std::size_t>(Samples(100'000 * kMs)));
  // The moment of the WAV's last sample, rounded up: exactly as many samples.
  const auto n = static_cast<Nanos>(wav.size());
  const Nanos end = (n * kNanosPerSecond + OplChip::kSampleRate - 1) / OplChip::kSampleRate;
  const Played every = Play(GetParam(), false, writes, end);
  ASSERT_EQ(every.samples.size(), wav.size());
  EXPECT_TRUE(every.samples == wav);
  // Played here with the shortcut, most of the run is held, to the same sound.
  const Played held = Play(GetParam(), true, writes, end);
  EXPECT_GT(held.held, n * 9 / 10);
  EXPECT_TRUE(held.samples == wav);
}

}  // namespace
}  // namespace amber::machine
