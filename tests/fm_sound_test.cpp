// What the spectrum scene sounds like: the chip's samples, rendered from the
// scene's own writes on virtual time, measured note by note.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/spectrum_scene.h"
#include "sound/fm_synth.h"
#include "sound/sbi_loader.h"
#include "support/fm_support.h"
#include "support/frame_recorder.h"
#include "support/run_once.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::Nanos;
using testing::OplHz;
using testing::SampleAt;
using testing::ToneAmplitude;

struct Note {
  Nanos on = 0, off = 0;  // channel 0's key-on and key-off
  int fNumber = 0;
};

struct Rendered {
  std::vector<std::int16_t> samples;
  std::vector<Note> notes;
  Nanos sceneEnd = 0;
};

Rendered RenderScene(machine::OplChip::Core core) {
  testing::ScratchDir dir;
  fs::copy_file(testing::BuiltInstrument(), dir.path() / "DOCGUTFZ.SBI");
  machine::MachineConfig config;
  config.oplCore = core;
  testing::TestPc t(config);
  testing::FrameRecorder recorder(true, INT64_MAX, INT64_MAX);  // sound only
  t.machine().setFrontEnd(&recorder);
  t.startGraphics();
  Rendered r;
  int lastA0 = 0;
  t.machine().fm().addWriteListener([&](Nanos time, std::uint8_t reg, std::uint8_t val) {
    if (reg == 0xA0) lastA0 = val;
    if (reg == 0xB0 && (val & 0x20)) r.notes.push_back({time, 0, (val & 3) << 8 | lastA0});
    if (reg == 0xB0 && val == 0 && !r.notes.empty() && r.notes.back().off == 0) r.notes.back().off = time;
  });
  SpectrumScene();
  r.sceneEnd = t.machine().now();
  Delay(600);  // let the last refreshes hand over their sound
  t.machine().setFrontEnd(nullptr);
  r.samples = recorder.samples;
  return r;
}

Rendered RenderOnNuked() { return RenderScene(machine::OplChip::Core::Nuked); }
Rendered RenderOnMame() { return RenderScene(machine::OplChip::Core::Mame); }

const Rendered& SceneOn(machine::OplChip::Core core) {
  return core == machine::OplChip::Core::Nuked ? testing::Once<&RenderOnNuked>() : testing::Once<&RenderOnMame>();
}

double StrongestHz(const std::vector<std::int16_t>& s, std::size_t a, std::size_t b, double lo, double hi) {
  double best = 0, bestHz = 0;
  for (double hz = lo; hz <= hi; hz += 0.5) {
    const double amp = ToneAmplitude(s, a, b, hz);
    if (amp > best) best = amp, bestHz = hz;
  }
  return bestHz;
}

class SceneSound : public ::testing::TestWithParam<machine::OplChip::Core> {};

INSTANTIATE_TEST_SUITE_P(Cores, SceneSound, ::testing::Values(machine::OplChip::Core::Nuked, machine::OplChip::Core::Mame),
                         [](const auto& p) { return p.param == machine::OplChip::Core::Nuked ? "Nuked" : "Mame"; });

TEST_P(SceneSound, EveryNoteSoundsAtItsPitchWhileChannelZeroIsKeyed) {
  const Rendered& r = SceneOn(GetParam());
  ASSERT_EQ(r.notes.size(), 60u);
  ASSERT_GE(r.samples.size(), SampleAt(r.sceneEnd));
  for (const Note& n : r.notes) {
    const double hz = OplHz(n.fNumber, 4);
    const std::size_t a = SampleAt(n.on) + 50, b = SampleAt(n.off);
    EXPECT_GT(ToneAmplitude(r.samples, a, b, hz), 1500) << "F-number " << n.fNumber;
    // The strongest component within a fifth either way is the note itself.
    EXPECT_NEAR(StrongestHz(r.samples, a, b, hz / 1.5, hz * 1.5), hz, 2.0) << "F-number " << n.fNumber;
  }
}

TEST_P(SceneSound, TheFirstNoteIsTheTablesA4At437Hz) {
  // Checked against the known figure rather than the formula: 577 at block 4 is 437.7 Hz.
  const Rendered& r = SceneOn(GetParam());
  auto a4 = std::find_if(r.notes.begin(), r.notes.end(), [](const Note& n) { return n.fNumber == 577; });
  ASSERT_NE(a4, r.notes.end()) << "no A4 among the 60 notes";
  EXPECT_NEAR(StrongestHz(r.samples, SampleAt(a4->on) + 50, SampleAt(a4->off), 300, 600), 437.7, 1.0);
}

TEST_P(SceneSound, SilentBeforeTheFirstNoteAndNoToneBetweenNotes) {
  const Rendered& r = SceneOn(GetParam());
  ASSERT_EQ(r.notes.size(), 60u);
  const std::size_t first = SampleAt(r.notes[0].on);
  EXPECT_TRUE(std::all_of(r.samples.begin(), r.samples.begin() + static_cast<std::ptrdiff_t>(first),
                          [](std::int16_t s) { return std::abs(s) <= 2; }));
  for (std::size_t i = 0; i + 1 < r.notes.size(); ++i) {
    // From 3 ms after the key-off (which drops the channel's block to 0) to the next key-on.
    const Note& n = r.notes[i];
    const std::size_t a = SampleAt(n.off + 3 * machine::kNanosPerMilli), b = SampleAt(r.notes[i + 1].on);
    const double during = ToneAmplitude(r.samples, SampleAt(n.on) + 50, SampleAt(n.off), OplHz(n.fNumber, 4));
    EXPECT_LT(ToneAmplitude(r.samples, a, b, OplHz(n.fNumber, 4)), during / 30) << "after note " << i;
    EXPECT_LT(ToneAmplitude(r.samples, a, b, OplHz(r.notes[i + 1].fNumber, 4)), during / 30) << "before note " << i + 1;
    // No thump either: the chip reset between the notes finds the channel faded.
    EXPECT_LT(testing::Rms(r.samples, a, b), testing::Rms(r.samples, SampleAt(n.on), SampleAt(n.off)) / 15)
        << "after note " << i;
  }
}

TEST_P(SceneSound, QuietAfterTheScene) {
  const Rendered& r = SceneOn(GetParam());
  const std::size_t a = SampleAt(r.sceneEnd + 300 * machine::kNanosPerMilli);
  const std::size_t b = SampleAt(r.sceneEnd + 600 * machine::kNanosPerMilli);
  ASSERT_GT(r.samples.size(), b - 1000);
  EXPECT_LT(testing::Rms(r.samples, a, b), 20.0);
}

TEST(Instrument, TheBuiltFileIsAnSbiWithItsOwnName) {
  std::ifstream in(testing::BuiltInstrument(), std::ios::binary);
  ASSERT_TRUE(in) << testing::BuiltInstrument();
  std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(b.size(), 52u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "SBI\x1A");
  EXPECT_EQ(std::string(b.data() + 4), "Amber Glass Piano");
  EXPECT_TRUE(std::all_of(b.begin() + 47, b.end(), [](char c) { return c == 0; }));
}

TEST(Instrument, SpeaksAtOnceAndHasFadedBeforeTheNextReset) {
  // One note with the file's instrument, keyed off with its pitch kept so the
  // envelope can be read: the attack, the 61 ms the scene holds it, the release.
  testing::ScratchDir dir;
  fs::copy_file(testing::BuiltInstrument(), dir.path() / "DOCGUTFZ.SBI");
  testing::TestPc t;
  testing::FrameRecorder recorder(true, INT64_MAX, INT64_MAX);
  t.machine().setFrontEnd(&recorder);
  FmInstrument instrument{};
  FmReset();
  LoadSbiInstrument("DOCGUTFZ.SBI", instrument);
  FmSetInstrument(0, instrument);
  Delay(5);
  Nanos on = 0, off = 0;
  t.machine().fm().addWriteListener([&](Nanos time, std::uint8_t reg, std::uint8_t val) {
    if (reg == 0xB0) (val & 0x20 ? on : off) = time;
  });
  FmNoteOn(0, 577, 4);
  Delay(61);
  FmWrite(0xB0, 0x12);  // key off, block 4 and the F-number's high bits kept
  Delay(100);
  t.machine().setFrontEnd(nullptr);
  const auto& s = recorder.samples;
  const double hz = OplHz(577, 4);
  auto level = [&](Nanos from, Nanos len) { return ToneAmplitude(s, SampleAt(from), SampleAt(from + len), hz); };
  constexpr Nanos kMs = machine::kNanosPerMilli;
  const double early = level(on, 5 * kMs);
  const double held = level(on + 10 * kMs, 40 * kMs);
  const double late = level(on + 50 * kMs, 11 * kMs);
  EXPECT_GT(held, 2000);           // clearly audible: within ~25 dB of full scale
  EXPECT_GT(early, held * 0.7);    // the first 5 ms already sound
  EXPECT_GT(late, held * 0.5);     // still sounding at the end of the 61 ms
  // Faded by 40 dB 8 ms after the key-off, before the scene's next reset.
  EXPECT_LT(testing::Rms(s, SampleAt(off + 8 * kMs), SampleAt(off + 12 * kMs)), held * 0.01);
}

}  // namespace
}  // namespace amber
