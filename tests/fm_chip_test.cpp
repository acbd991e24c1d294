// The FM chip model: ports, write stamping, sample-exact rendering on both
// synthesis cores, and what happens while synthesis is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/machine/opl_chip.h"
#include "support/fm_support.h"

namespace amber::machine {
namespace {

using testing::OplHz;
using testing::ToneAmplitude;

constexpr Nanos kMs = kNanosPerMilli;

// A chip on its own clock, driven by hand.
struct Bench {
  explicit Bench(OplChip::Core core) : chip(clock, core) {}
  void at(Nanos t) { clock.advanceTo(t); }
  void write(std::uint8_t reg, std::uint8_t val) {
    chip.out(OplChip::kAddressPort, reg);
    chip.out(OplChip::kDataPort, val);
  }
  // A plain sine tone on channel 0: carrier only, instant attack, held while keyed.
  void programSine() {
    write(0x01, 0x20);
    write(0x20, 0x21);  // sustained envelopes, multiplier 1
    write(0x23, 0x21);
    write(0x40, 0x3F);
    write(0x43, 0x00);
    write(0x60, 0x00);  // the modulator never starts
    write(0x63, 0xF0);
    write(0x80, 0x0F);
    write(0x83, 0x0F);
    write(0xC0, 0x01);  // additive: the carrier alone, unmodulated
  }
  void keyOn(int fNumber, int block) {
    write(0xA0, static_cast<std::uint8_t>(fNumber & 0xFF));
    write(0xB0, static_cast<std::uint8_t>(0x20 | block << 2 | fNumber >> 8));
  }
  VirtualClock clock;
  OplChip chip;
};

class BothCores : public ::testing::TestWithParam<OplChip::Core> {};

INSTANTIATE_TEST_SUITE_P(Cores, BothCores, ::testing::Values(OplChip::Core::Nuked, OplChip::Core::Mame),
                         [](const auto& p) { return p.param == OplChip::Core::Nuked ? "Nuked" : "Mame"; });

TEST_P(BothCores, StatusReadsIdleAndWritesGoThroughTheLatch) {
  Bench b(GetParam());
  EXPECT_EQ(b.chip.in(0x388), 0x06);
  std::vector<std::tuple<Nanos, int, int>> seen;
  b.chip.addWriteListener([&](Nanos t, std::uint8_t r, std::uint8_t v) { seen.emplace_back(t, r, v); });
  b.chip.addWriteListener([&](Nanos, std::uint8_t r, std::uint8_t) { seen.emplace_back(-1, r, -1); });
  b.at(5 * kMs);
  b.chip.out(0x388, 0xA3);
  b.at(6 * kMs);
  b.chip.out(0x389, 0x77);
  b.chip.out(0x389, 0x78);  // the latch stays: same register again
  b.chip.out(0x388, 0x43);  // an address without data writes nothing
  EXPECT_EQ(b.chip.reg(0xA3), 0x78);
  EXPECT_EQ(b.chip.reg(0x43), 0);
  const std::vector<std::tuple<Nanos, int, int>> expected = {
      {6 * kMs, 0xA3, 0x77}, {-1, 0xA3, -1}, {6 * kMs, 0xA3, 0x78}, {-1, 0xA3, -1}};
  EXPECT_EQ(seen, expected);
}

TEST_P(BothCores, RendersTheNotePitchAtTheChipRate) {
  Bench b(GetParam());
  b.chip.setSynthesis(true);
  b.programSine();
  b.at(1 * kMs);
  b.keyOn(577, 4);
  std::vector<std::int16_t> out;
  b.chip.renderUntil(201 * kMs, out);
  // Sample n sits at n / 49716 s: 201 ms hold floor(0.201 * 49716) samples.
  EXPECT_EQ(out.size(), 9992u);
  const double hz = OplHz(577, 4);
  EXPECT_NEAR(hz, 437.7, 0.05);
  const double at = ToneAmplitude(out, 2000, 9000, hz);
  EXPECT_GT(at, 1000);
  // The energy is at the note, not a semitone either side, nor at the octave.
  for (const double other : {hz * 0.9439, hz * 1.0595, hz * 2})
    EXPECT_LT(ToneAmplitude(out, 2000, 9000, other), at / 20) << other;
}

TEST_P(BothCores, HowTheRenderIsSlicedDoesNotChangeASample) {
  auto render = [&](const std::vector<Nanos>& cuts) {
    Bench b(GetParam());
    b.chip.setSynthesis(true);
    std::vector<std::int16_t> out;
    std::size_t next = 0;
    auto renderTo = [&](Nanos t) {
      while (next < cuts.size() && cuts[next] <= t) b.chip.renderUntil(cuts[next++], out);
    };
    b.programSine();
    renderTo(3 * kMs + 333);
    b.at(3 * kMs + 333);
    b.keyOn(611, 4);
    renderTo(40 * kMs + 7);
    b.at(40 * kMs + 7);
    b.write(0xB0, 0x00);
    renderTo(60 * kMs);
    b.chip.renderUntil(60 * kMs, out);
    return out;
  };
  const auto whole = render({});
  std::vector<Nanos> fine;
  for (Nanos t = 17; t < 60 * kMs; t += 123'457) fine.push_back(t);
  EXPECT_EQ(render(fine), whole);
  EXPECT_EQ(render({3 * kMs + 333, 40 * kMs + 7}), whole);  // cuts exactly at the writes
  EXPECT_EQ(whole.size(), 2982u);
}

TEST_P(BothCores, AWriteTakesEffectAtTheSampleOfItsTime) {
  // The same key-on k sample periods later gives the same sound k samples later.
  auto onsetRender = [&](Nanos keyAt) {
    Bench b(GetParam());
    b.chip.setSynthesis(true);
    b.programSine();
    b.at(keyAt);
    b.keyOn(577, 4);
    std::vector<std::int16_t> out;
    b.chip.renderUntil(30 * kMs, out);
    return out;
  };
  const Nanos t0 = 10 * kMs;
  const auto first = onsetRender(t0);
  const std::size_t sample0 = static_cast<std::size_t>(t0 * 49716 / kNanosPerSecond);  // 497
  // Nothing before the key-on's sample, and the sound starts within a few samples of it.
  const auto lit = std::find_if(first.begin(), first.end(), [](std::int16_t s) { return s != 0; });
  ASSERT_NE(lit, first.end());
  const auto onset = static_cast<std::size_t>(lit - first.begin());
  EXPECT_GE(onset, sample0);
  EXPECT_LE(onset, sample0 + 4);
  for (const int k : {1, 3, 10}) {
    // Time of sample 497 + k, and a hair less (still the same sample index).
    const Nanos tk = ((static_cast<Nanos>(sample0) + k) * kNanosPerSecond + 49715) / 49716;
    for (const Nanos t : {tk, tk + 15'000}) {
      const auto later = onsetRender(t);
      ASSERT_EQ(later.size(), first.size());
      const std::vector<std::int16_t> shifted(first.begin(), first.end() - k);
      const std::vector<std::int16_t> tail(later.begin() + k, later.end());
      EXPECT_EQ(tail, shifted) << "k=" << k << " t=" << t;
    }
  }
}

TEST_P(BothCores, WhileSynthesisIsOffRegistersStillTakeWritesButNoSoundIsMade) {
  Bench b(GetParam());
  std::vector<std::int16_t> out;
  b.programSine();  // before synthesis: the instrument must still reach the core
  for (int i = 0; i < 100000; ++i) b.write(0xA0, static_cast<std::uint8_t>(i));  // nothing piles up
  b.at(50 * kMs);
  b.chip.renderUntil(50 * kMs, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(b.chip.reg(0x43), 0x00);
  EXPECT_EQ(b.chip.reg(0x63), 0xF0);
  EXPECT_EQ(b.chip.reg(0xA0), static_cast<std::uint8_t>(99999));

  b.chip.setSynthesis(true);  // sound starts at this moment
  b.keyOn(577, 4);
  b.chip.renderUntil(150 * kMs, out);
  EXPECT_EQ(out.size(), testing::SampleAt(150 * kMs) - testing::SampleAt(50 * kMs));
  EXPECT_GT(ToneAmplitude(out, 500, 4500, OplHz(577, 4)), 1000);

  b.chip.setSynthesis(false);
  b.write(0xB0, 0x00);
  EXPECT_EQ(b.chip.reg(0xB0), 0x00);
  const std::size_t made = out.size();
  b.at(300 * kMs);
  b.chip.renderUntil(300 * kMs, out);
  EXPECT_EQ(out.size(), made);
}

TEST_P(BothCores, AChannelWithAttackRateZeroStaysSilentThroughKeyOnOffAndOn) {
  // What a reset leaves: every operator register 0. Keying such a channel on
  // and off makes no sound, which the chord's channels 1 to 3 rely on; the
  // release starts from where the envelope stands, not from full level.
  Bench b(GetParam());
  b.chip.setSynthesis(true);
  for (int reg = 0x01; reg <= 0xF5; ++reg) b.write(static_cast<std::uint8_t>(reg), 0);
  b.write(0x01, 0x20);
  b.write(0xBD, 0x20);
  b.at(1 * kMs);
  b.write(0xA1, 0x41);
  b.write(0xB1, 0x32);
  b.at(11 * kMs);
  b.write(0xB1, 0x00);
  b.at(40 * kMs);
  b.write(0xA1, 0x41);
  b.write(0xB1, 0x32);
  b.write(0xB2, 0x32);  // on and off within one sample
  b.write(0xB2, 0x00);
  std::vector<std::int16_t> out;
  b.chip.renderUntil(100 * kMs, out);
  // (A silent operator still toggles its lowest output bit: -90 dB at most.)
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t s) { return std::abs(s) <= 2; }));
}

TEST(OplChip, TheTwoCoresAgreeOnPitchAndRoughLevel) {
  auto level = [](OplChip::Core core) {
    Bench b(core);
    b.chip.setSynthesis(true);
    b.programSine();
    b.keyOn(686, 4);
    std::vector<std::int16_t> out;
    b.chip.renderUntil(100 * kMs, out);
    return ToneAmplitude(out, 500, 4900, OplHz(686, 4));
  };
  const double nuked = level(OplChip::Core::Nuked);
  const double mame = level(OplChip::Core::Mame);
  EXPECT_GT(nuked, 2000);
  EXPECT_NEAR(mame / nuked, 1.0, 0.25);
}

}  // namespace
}  // namespace amber::machine
