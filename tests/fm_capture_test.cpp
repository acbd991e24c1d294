// The headless sound outputs: the WAV writer and the FM register captures,
// read back byte by byte, and the captures played by an existing player.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "platform/host/outputs/opl_capture.h"
#include "platform/host/outputs/wav_writer.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/spectrum_scene.h"
#include "support/fm_support.h"
#include "support/run_once.h"
#include "support/test_pc.h"
#include "support/wav_file.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::Nanos;
constexpr Nanos kMs = machine::kNanosPerMilli;

using testing::ReadAll;
using testing::U16;
using testing::U32;
using testing::WavSamples;

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

TEST(WavWriter, WritesAMonoSixteenBitFileAtTheChipRate) {
  testing::ScratchDir dir;
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 5000; ++i) samples.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
  {
    host::WavWriter w("out.wav");
    w.append(samples.data(), 1234);
    w.append(samples.data() + 1234, samples.size() - 1234);
    EXPECT_EQ(w.sampleCount(), 5000u);
    w.close();
    EXPECT_FALSE(w.isOpen());
  }
  const auto b = ReadAll("out.wav");
  ASSERT_EQ(b.size(), 44u + 10000u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(U32(b, 4), b.size() - 8);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(U16(b, 20), 1);       // PCM
  EXPECT_EQ(U16(b, 22), 1);       // mono
  EXPECT_EQ(U32(b, 24), 49716u);  // the chip's own rate
  EXPECT_EQ(U32(b, 28), 49716u * 2);
  EXPECT_EQ(U16(b, 34), 16);
  EXPECT_EQ(U32(b, 40), 10000u);
  EXPECT_EQ(WavSamples("out.wav"), samples);
  if (HaveTool("sox")) {
    const std::string info = Shell("sox --i out.wav");
    EXPECT_NE(info.find("49716"), std::string::npos) << info;
    EXPECT_NE(info.find("5000 samples"), std::string::npos) << info;
  }
}

// The file takes its name only once whole: a writer dropped before then, or
// one only completed, leaves the earlier file as it was and nothing else.
TEST(WavWriter, AFileNotClosedLeavesTheEarlierOneAndNothingElse) {
  testing::ScratchDir dir;
  const std::int16_t s[3] = {1, -2, 3};
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "completed" : "dropped");
    { std::ofstream("cut.wav") << "earlier"; }
    {
      host::WavWriter w("cut.wav");
      w.append(s, 3);
      if (complete) w.complete();
      EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2) << "a scratch file beside it";
    }
    const auto b = ReadAll("cut.wav");
    EXPECT_EQ(std::string(b.begin(), b.end()), "earlier");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
  }
  {
    host::WavWriter w("cut.wav");
    w.append(s, 3);
    w.complete();
    w.commit();
  }
  const auto b = ReadAll("cut.wav");
  ASSERT_EQ(b.size(), 50u);
  EXPECT_EQ(U32(b, 40), 6u);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST(WavWriter, FailuresSayWhichFileAndWhy) {
  testing::ScratchDir dir;
  try {
    host::WavWriter w("no/such/dir/out.wav");
    FAIL() << "opened a file in a missing directory";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no/such/dir/out.wav"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
  host::WavWriter closed;
  const std::int16_t s = 0;
  EXPECT_THROW(closed.append(&s, 1), std::runtime_error);
  if (fs::exists("/dev/full")) {
    host::WavWriter full("/dev/full");
    std::vector<std::int16_t> lots(1 << 16);
    EXPECT_THROW(
        {
          full.append(lots.data(), lots.size());
          full.close();
        },
        std::runtime_error);
  }
}

TEST(OplCapture, ChoosesTheFormatByExtension) {
  testing::ScratchDir dir;
  EXPECT_NE(dynamic_cast<host::DroCapture*>(host::OplCapture::create("a.dro").get()), nullptr);
  EXPECT_NE(dynamic_cast<host::VgmCapture*>(host::OplCapture::create("b.VGM").get()), nullptr);
  EXPECT_THROW(host::OplCapture::create("c.imf"), std::runtime_error);
  EXPECT_THROW(host::OplCapture::create("missing/d.dro"), std::runtime_error);
}

struct Write {
  Nanos time;
  int reg, val;
};

// Times chosen to hit the formats' edges: the same instant, sub-unit gaps,
// exactly 735 and 882 VGM samples, a gap past one long DRO delay and past the
// longest VGM wait, and registers the OPL2 does not have.
std::vector<Write> EdgeWrites() {
  return {{0, 0x01, 0x20},
          {0, 0xBD, 0x20},
          {43'000, 0xA0, 0x41},
          {86'000, 0xB0, 0x32},
          {999'999, 0x26, 0x11},  // no such operator slot: left out of a DRO
          {1'000'000, 0x43, 0x3F},
          {1'000'000 + 16'666'667, 0xB0, 0x12},   // 735 VGM samples later
          {1'000'000 + 36'666'667, 0xA9, 0x01},   // a tenth channel: left out of a DRO
          {70'000'000, 0xB0, 0x32},
          {70'000'000 + 300'000'000, 0xB0, 0x00}, // 300 ms: a long DRO delay
          {2'000'000'000, 0xC8, 0x0E},            // 1.63 s: more than one VGM 0x61 wait
          {2'000'000'001, 0xF5, 0x03}};
}
constexpr Nanos kEdgeEnd = 2'345'678'901;

TEST(OplCapture, DroHoldsEveryChipWriteAtItsMillisecond) {
  testing::ScratchDir dir;
  {
    auto c = host::OplCapture::create("edge.dro");
    for (const Write& w : EdgeWrites()) c->write(w.time, static_cast<std::uint8_t>(w.reg), static_cast<std::uint8_t>(w.val));
    c->finish(kEdgeEnd);
  }
  const auto b = ReadAll("edge.dro");
  ASSERT_GE(b.size(), 26u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), "DBRAWOPL");
  EXPECT_EQ(U16(b, 8), 2);
  EXPECT_EQ(U16(b, 10), 0);
  const std::uint32_t pairs = U32(b, 12);
  EXPECT_EQ(U32(b, 16), 2345u);  // length in ms
  EXPECT_EQ(b[20], 0);           // OPL2
  EXPECT_EQ(b[21], 0);
  EXPECT_EQ(b[22], 0);
  const std::uint8_t shortDelay = b[23], longDelay = b[24], codes = b[25];
  ASSERT_LE(codes, 128);
  ASSERT_EQ(b.size(), 26u + codes + 2u * pairs);
  std::vector<int> codemap(b.begin() + 26, b.begin() + 26 + codes);

  std::vector<Write> got;
  std::int64_t ms = 0;
  for (std::size_t i = 26u + codes; i < b.size(); i += 2) {
    const std::uint8_t code = b[i], val = b[i + 1];
    if (code == shortDelay)
      ms += val + 1;
    else if (code == longDelay)
      ms += (val + 1) * 256;
    else {
      ASSERT_LT(code, codes);
      got.push_back({ms, codemap[code], val});
    }
  }
  EXPECT_EQ(ms, 2345);
  std::vector<Write> want;
  for (const Write& w : EdgeWrites())
    if (w.reg != 0x26 && w.reg != 0xA9) want.push_back({w.time / kMs, w.reg, w.val});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].time, want[i].time) << i;
    EXPECT_EQ(got[i].reg, want[i].reg) << i;
    EXPECT_EQ(got[i].val, want[i].val) << i;
  }
}

TEST(OplCapture, VgmHoldsEveryWriteAtItsExact44kHzSample) {
  testing::ScratchDir dir;
  {
    auto c = host::OplCapture::create("edge.vgm");
    for (const Write& w : EdgeWrites()) c->write(w.time, static_cast<std::uint8_t>(w.reg), static_cast<std::uint8_t>(w.val));
    c->finish(kEdgeEnd);
  }
  const auto b = ReadAll("edge.vgm");
  ASSERT_GE(b.size(), 0x81u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "Vgm ");
  EXPECT_EQ(U32(b, 0x04), b.size() - 4);
  EXPECT_EQ(U32(b, 0x08), 0x151u);
  EXPECT_EQ(U32(b, 0x50), 3579545u);  // a YM3812 and nothing else
  for (const std::size_t clockField : {0x0Cu, 0x10u, 0x2Cu, 0x30u, 0x54u, 0x58u, 0x5Cu}) EXPECT_EQ(U32(b, clockField), 0u);
  const std::size_t data = 0x34 + U32(b, 0x34);
  const auto sampleOf = [](Nanos t) { return t / 1'000'000'000 * 44100 + t % 1'000'000'000 * 44100 / 1'000'000'000; };
  EXPECT_EQ(U32(b, 0x18), sampleOf(kEdgeEnd));

  std::vector<Write> got;
  std::int64_t sample = 0;
  bool ended = false;
  for (std::size_t i = data; i < b.size() && !ended;) {
    const std::uint8_t cmd = b[i];
    if (cmd == 0x5A) {
      got.push_back({sample, b[i + 1], b[i + 2]});
      i += 3;
    } else if (cmd == 0x61) {
      sample += U16(b, i + 1);
      i += 3;
    } else if (cmd == 0x62 || cmd == 0x63) {
      sample += cmd == 0x62 ? 735 : 882;
      ++i;
    } else if (cmd >= 0x70 && cmd <= 0x7F) {
      sample += (cmd & 15) + 1;
      ++i;
    } else {
      ASSERT_EQ(cmd, 0x66) << "offset " << i;
      ended = i + 1 == b.size();
      ++i;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(sample, sampleOf(kEdgeEnd));
  const auto want = EdgeWrites();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].time, sampleOf(want[i].time)) << i;
    EXPECT_EQ(got[i].reg, want[i].reg) << i;
    EXPECT_EQ(got[i].val, want[i].val) << i;
  }
}

TEST(OplCapture, AnOriginMovesTheStartAndKeepsEarlierWritesAtIt) {
  testing::ScratchDir dir;
  {
    host::VgmCapture c("late.vgm", 1000 * kMs);
    c.write(10 * kMs, 0x20, 0x01);    // before the origin: at its start
    c.write(1010 * kMs, 0x23, 0x02);  // 10 ms in: 441 samples
    c.finish(1100 * kMs);
  }
  const auto b = ReadAll("late.vgm");
  EXPECT_EQ(U32(b, 0x18), 4410u);
  const std::vector<std::uint8_t> body(b.begin() + 0x80, b.end());
  const std::vector<std::uint8_t> want = {0x5A, 0x20, 0x01, 0x61, 0xB9, 0x01, 0x5A, 0x23, 0x02, 0x61, 0x81, 0x0F, 0x66};
  EXPECT_EQ(body, want);
}

// The spectrum scene captured in both formats, in a scratch directory kept
// for the tests that play the captures back with adplay.
struct CapturedScene {
  std::unique_ptr<testing::ScratchDir> dir;
  Nanos firstNoteOn = 0;  // channel 0's first key-on
  int firstNoteFNumber = 0;
};

CapturedScene CaptureScene() {
  CapturedScene c;
  c.dir = std::make_unique<testing::ScratchDir>();
  fs::copy_file(testing::BuiltInstrument(), c.dir->path() / "DOCGUTFZ.SBI");
  testing::TestPc t;
  t.startGraphics();
  auto dro = host::OplCapture::create("scene.dro");
  auto vgm = host::OplCapture::create("scene.vgm");
  int lastA0 = 0;
  t.machine().fm().addWriteListener([&](Nanos time, std::uint8_t reg, std::uint8_t val) {
    dro->write(time, reg, val);
    vgm->write(time, reg, val);
    if (reg == 0xA0) lastA0 = val;
    if (reg == 0xB0 && (val & 0x20) && c.firstNoteFNumber == 0) {
      c.firstNoteOn = time;
      c.firstNoteFNumber = (val & 3) << 8 | lastA0;
    }
  });
  SpectrumScene();
  Delay(300);
  dro->finish(t.machine().now());
  vgm->finish(t.machine().now());
  return c;
}

class PlayedByAdplay : public testing::RunOnce<&CaptureScene> {
 protected:
  std::vector<std::int16_t> Play(const std::string& name) {
    const std::string file = (run().dir->path() / name).string();
    const std::string out = file + ".wav";
    const std::string log = Shell("adplay -O disk -d " + out + " -o -f 49716 --mono --16bit " + file);
    EXPECT_TRUE(fs::exists(out)) << log;
    return WavSamples(out);
  }
  // Note onsets: a sound after at least 4 ms of near silence.
  static std::size_t Onsets(const std::vector<std::int16_t>& s) {
    std::size_t onsets = 0, quiet = 0;
    for (const std::int16_t v : s) {
      if (std::abs(v) < 300) {
        ++quiet;
      } else {
        if (quiet > 200) ++onsets;
        quiet = 0;
      }
    }
    return onsets;
  }
};

TEST_F(PlayedByAdplay, TheDroPlaysTheSixtyNotesInTime) {
  if (!HaveTool("adplay")) GTEST_SKIP() << "adplay is not installed";
  const auto s = Play("scene.dro");
  EXPECT_EQ(Onsets(s), 60u);
  // The first note where the scene played it, give or take the few
  // milliseconds that the format's whole milliseconds and the player's own
  // tick rounding (it runs about 0.7% fast) move it.
  const Nanos on = run().firstNoteOn;
  const std::size_t a = testing::SampleAt(on + 5 * kMs), b = testing::SampleAt(on + 55 * kMs);
  EXPECT_GT(testing::ToneAmplitude(s, a, b, testing::OplHz(run().firstNoteFNumber, 4)), 1000);
  EXPECT_LT(testing::Rms(s, 0, testing::SampleAt(on - 6 * kMs)), 3);
}

TEST_F(PlayedByAdplay, TheVgmPlaysTheSixtyNotes) {
  // adplay skips VGM waits under 40 samples, which shortens the chip resets'
  // stretches of writes; the notes themselves all come through.
  if (!HaveTool("adplay")) GTEST_SKIP() << "adplay is not installed";
  const auto s = Play("scene.vgm");
  EXPECT_EQ(Onsets(s), 60u);
}

}  // namespace
}  // namespace amber
