// The spectrum scene on a headless PC: what it draws, what it writes to the
// chip, in which order and at which pace, with and without its instrument file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/spectrum_scene.h"
#include "support/fm_support.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RegWrite;

constexpr int kNoteTable[11] = {577, 544, 647, 611, 686, 385, 363, 432, 408, 458, 514};
constexpr int kBarColours[4] = {4, 2, 1, 14};
constexpr int kResetWrites = 247;

bool IsResetAt(const std::vector<RegWrite>& w, std::size_t i) {
  if (i + kResetWrites > w.size()) return false;
  for (int k = 0; k < 245; ++k)
    if (w[i + k].reg != 0x01 + k || w[i + k].val != 0) return false;
  return w[i + 245] == RegWrite{0, 0x01, 0x20} && w[i + 246] == RegWrite{0, 0xBD, 0x20};
}

std::string Token(const machine::TraceEvent& e) {
  std::ostringstream s;
  s << (e.ev == "graph" ? e.text("op") : e.ev);
  for (const auto& [name, value] : e.fields) {
    if (name == "op") continue;
    std::visit([&s](const auto& v) { s << ' ' << v; }, value);
  }
  return s.str();
}

struct SceneRun {
  std::vector<std::string> tokens;  // the run, with each chip reset as one "FmReset"
  std::vector<RegWrite> opl;
  int resets = 0;
  std::vector<int> heights;       // as the Bar3D calls drew them, bar 1 first
  std::vector<int> fNumbers;      // of each note's channel-0 key-on
  std::vector<std::int64_t> delays;
  // At each channel-0 key-on: the colour in the middle of each bar's front face.
  std::vector<std::array<int, 4>> barFaces;
  // At the start of each chip reset: lit pixels over the bar area.
  std::vector<std::size_t> litAtReset;
  std::vector<std::uint8_t> screenBeforeFirstNote, screenAfter;
  std::uint16_t colourAfter = 99;
};

std::vector<std::uint8_t> Screen(const machine::VideoAdapter& v) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) px.push_back(v.readPixel(x, y));
  return px;
}

// Runs the scene in a scratch directory holding the built instrument file (or not).
SceneRun RunScene(bool withInstrumentFile) {
  testing::ScratchDir dir;
  if (withInstrumentFile) fs::copy_file(testing::BuiltInstrument(), dir.path() / "DOCGUTFZ.SBI");
  testing::TestPc t;
  t.startGraphics();
  SceneRun run;
  const std::size_t firstEvent = t.trace().events().size();

  machine::Machine& m = t.machine();
  int seenWrites = 0;
  m.fm().addWriteListener([&](machine::Nanos, std::uint8_t reg, std::uint8_t val) {
    const machine::VideoAdapter& v = m.video();
    if (seenWrites++ == 0) run.screenBeforeFirstNote = Screen(v);
    if (reg == 0x01 && val == 0) run.litAtReset.push_back(t.countLit(80, 0, 361, 230));
    if (reg == 0xB0 && (val & 0x20) != 0) {
      // The bars of this note are the last four coloured Bar3D calls.
      const auto bars = t.trace().eventsOf("graph");
      std::vector<int> tops;
      for (const auto& e : bars)
        if (e.text("op") == "Bar3D") tops.push_back(static_cast<int>(e.integer("y2")));
      std::array<int, 4> faces{};
      for (int j = 0; j < 4; ++j) {
        const int top = tops[tops.size() - 4 + static_cast<std::size_t>(j)];
        faces[static_cast<std::size_t>(j)] = v.readPixel(80 * (j + 1) + 15, (top + 240) / 2 + 1);
      }
      run.barFaces.push_back(faces);
    }
  });
  SpectrumScene();
  run.screenAfter = Screen(m.video());
  run.colourAfter = GetColor();

  std::vector<machine::TraceEvent> events(t.trace().events().begin() + static_cast<std::ptrdiff_t>(firstEvent),
                                          t.trace().events().end());
  std::vector<RegWrite> opl;
  for (const auto& e : events)
    if (e.ev == "opl") opl.push_back({e.time, static_cast<int>(e.integer("reg")), static_cast<int>(e.integer("val"))});
  run.opl = opl;
  std::size_t w = 0;
  std::size_t bars = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const machine::TraceEvent& e = events[i];
    if (e.ev == "opl") {
      if (IsResetAt(opl, w)) {
        run.tokens.push_back("FmReset");
        ++run.resets;
        // Skip the rest of the reset's writes.
        int skip = kResetWrites - 1;
        while (skip > 0) {
          ++i;
          if (events[i].ev == "opl") --skip;
        }
        w += kResetWrites;
        continue;
      }
      ++w;
      if (e.integer("reg") == 0xB0 && (e.integer("val") & 0x20) != 0) {
        const auto lo = opl[w - 2].val;
        run.fNumbers.push_back(static_cast<int>((e.integer("val") & 3) << 8 | lo));
      }
    }
    // Of each note's eight Bar3D calls the first four draw, the last four erase.
    if (e.ev == "graph" && e.text("op") == "Bar3D" && bars++ % 8 < 4) run.heights.push_back(static_cast<int>(e.integer("y2")));
    if (e.ev == "delay") run.delays.push_back(e.integer("ms"));
    run.tokens.push_back(Token(e));
  }
  return run;
}

const SceneRun& WithFile() {
  static const SceneRun run = RunScene(true);
  return run;
}

std::vector<std::uint8_t> InstrumentBytes() {
  std::ifstream in(testing::BuiltInstrument(), std::ios::binary);
  std::vector<char> b(52);
  in.read(b.data(), 52);
  return {b.begin() + 36, b.begin() + 47};
}

// The scene as the calls it makes, given the heights and notes it drew.
std::vector<std::string> ExpectedTokens(const SceneRun& run, const std::vector<std::uint8_t>& instrument, bool fileThere) {
  std::vector<std::string> t = {
      "ClearDevice", "SetColor 15", "MoveTo 30 280", "OutText 30 280 Real 3D Spectrum with 32-point Fourier Transform",
      "MoveTo 0 400", "SetTextStyle 0 0 4", "OutText 0 400 NoteWeaver Pro", "SetTextStyle 0 0 1", "MoveTo 500 400",
      "OutText 500 400 Music by: Zorbo", "Line 80 241 350 241", "Line 120 231 160 231", "Line 200 231 250 231",
      "Line 280 231 340 231"};
  auto opl = [&t](int reg, int val) { t.push_back("opl " + std::to_string(reg) + " " + std::to_string(val)); };
  const int instrumentRegs[11] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0};
  for (std::size_t n = 0; n < 60; ++n) {
    t.push_back("FmReset");
    t.push_back(std::string("file DOCGUTFZ.SBI ") + (fileThere ? "0" : "2"));
    for (int i = 0; i < 11; ++i) opl(instrumentRegs[i], fileThere ? instrument[static_cast<std::size_t>(i)] : 0);
    for (int erase = 0; erase < 2; ++erase) {
      if (erase == 1) {
        const int f = run.fNumbers[n];
        const int steps[] = {10, 10, 10, 1, 10, 10, 10, 10};
        for (int c = 0; c < 4; ++c) {
          opl(0xA0 + c, f & 0xFF);
          opl(0xB0 + c, 0x30 | f >> 8);
          t.push_back("delay " + std::to_string(steps[c]));
        }
        for (int c = 3; c >= 0; --c) {
          opl(0xB0 + c, 0);
          t.push_back("delay " + std::to_string(steps[7 - c]));
        }
      }
      for (int j = 1; j <= 4; ++j) {
        const int colour = erase ? 0 : kBarColours[j - 1];
        t.push_back("SetColor " + std::to_string(colour));
        t.push_back("SetFillStyle 1 " + std::to_string(colour));
        t.push_back("Bar3D " + std::to_string(80 * j) + " 240 " + std::to_string(80 * j + 30) + " " +
                    std::to_string(run.heights[4 * n + static_cast<std::size_t>(j - 1)]) + " 10 1");
      }
    }
  }
  t.push_back("FmReset");
  return t;
}

TEST(SpectrumScene, MakesExactlyTheseCallsInThisOrder) {
  const SceneRun& run = WithFile();
  ASSERT_EQ(run.fNumbers.size(), 60u);
  ASSERT_EQ(run.heights.size(), 240u);
  const auto expected = ExpectedTokens(run, InstrumentBytes(), true);
  ASSERT_EQ(run.tokens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(run.tokens[i], expected[i]) << "call " << i;
}

TEST(SpectrumScene, SixtyNotesOfTheTableAtBlockFour) {
  const SceneRun& run = WithFile();
  EXPECT_EQ(run.resets, 61);
  int keyOns = 0, keyOffs = 0;
  std::vector<int> onOrder;
  for (const RegWrite& w : run.opl) {
    if (w.reg < 0xB0 || w.reg > 0xB8) continue;
    if (w.val & 0x20) {
      ++keyOns;
      onOrder.push_back(w.reg - 0xB0);
      EXPECT_EQ((w.val >> 2) & 7, 4) << "block";
    } else if (w.val == 0) {
      ++keyOffs;
    }
  }
  EXPECT_EQ(keyOns, 240);
  EXPECT_EQ(keyOffs, 240 + 61 * 9);  // each reset clears 0xB0-0xB8 as well
  // Within a note: on 0,1,2,3; off 3,2,1,0 (the resets' own clears come in 0..8 order).
  for (std::size_t i = 0; i < onOrder.size(); ++i) EXPECT_EQ(onOrder[i], static_cast<int>(i % 4));
  std::vector<int> noteOffs;
  for (std::size_t i = 0; i < run.opl.size(); ++i) {
    if (IsResetAt(run.opl, i)) {
      i += kResetWrites - 1;
      continue;
    }
    if (run.opl[i].reg >= 0xB0 && run.opl[i].reg <= 0xB3 && run.opl[i].val == 0) noteOffs.push_back(run.opl[i].reg - 0xB0);
  }
  ASSERT_EQ(noteOffs.size(), 240u);
  for (std::size_t i = 0; i < noteOffs.size(); ++i) EXPECT_EQ(noteOffs[i], 3 - static_cast<int>(i % 4));

  // Every F-number comes from the table, and over 60 notes most of the table is heard.
  std::set<int> used;
  for (const int f : run.fNumbers) {
    EXPECT_NE(std::find(std::begin(kNoteTable), std::end(kNoteTable), f), std::end(kNoteTable)) << f;
    used.insert(f);
  }
  EXPECT_GE(used.size(), 8u);
}

TEST(SpectrumScene, DrawsFourHeightsThenTheNoteFromOneRandomSequence) {
  const SceneRun& run = WithFile();
  testing::TestPc reference;  // the same generator, untouched since start-up
  for (std::size_t n = 0; n < 60; ++n) {
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(run.heights[4 * n + j], Random(200)) << "note " << n << " bar " << j;
    EXPECT_EQ(run.fNumbers[n], kNoteTable[Random(11)]) << "note " << n;
  }
}

TEST(SpectrumScene, BarsStandWhileTheNotePlaysAndAreGoneBeforeTheNext) {
  const SceneRun& run = WithFile();
  ASSERT_EQ(run.barFaces.size(), 60u);
  for (const auto& faces : run.barFaces)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(faces[static_cast<std::size_t>(j)], kBarColours[j]) << "bar " << j + 1;
  ASSERT_EQ(run.litAtReset.size(), 61u);
  for (const std::size_t lit : run.litAtReset) EXPECT_EQ(lit, 0u);
  for (const int h : run.heights) {
    EXPECT_GE(h, 0);
    EXPECT_LE(h, 199);
  }
}

TEST(SpectrumScene, LeavesTheCaptionsAndColourZero) {
  const SceneRun& run = WithFile();
  EXPECT_EQ(run.colourAfter, 0);
  // Below the bars nothing changed: the base line and the three captions.
  std::size_t changed = 0, lit = 0;
  for (std::size_t i = 241 * 640; i < run.screenAfter.size(); ++i) {
    changed += run.screenAfter[i] != run.screenBeforeFirstNote[i];
    lit += run.screenAfter[i] != 0;
  }
  EXPECT_EQ(changed, 0u);
  EXPECT_GT(lit, 1000u);
  for (int x = 80; x <= 350; ++x) EXPECT_EQ(run.screenAfter[241 * 640 + static_cast<std::size_t>(x)], 15);
}

TEST(SpectrumScene, KeepsItsPaceWithEveryNoteSeventyOneMillisecondsOfWaiting) {
  const SceneRun& run = WithFile();
  ASSERT_EQ(run.delays.size(), 480u);
  std::int64_t total = 0;
  for (const auto d : run.delays) total += d;
  EXPECT_EQ(total, 60 * 71);
  // Channel 0 sounds 61 ms (plus the driver's own writes), channel 3 1 ms.
  std::vector<machine::Nanos> on0, off0, on3, off3;
  for (const RegWrite& w : run.opl) {
    if (w.reg == 0xB0 && (w.val & 0x20)) on0.push_back(w.time);
    if (w.reg == 0xB3 && (w.val & 0x20)) on3.push_back(w.time);
  }
  for (std::size_t i = 0; i < run.opl.size(); ++i) {
    if (IsResetAt(run.opl, i)) {
      i += kResetWrites - 1;
      continue;
    }
    if (run.opl[i].reg == 0xB0 && run.opl[i].val == 0) off0.push_back(run.opl[i].time);
    if (run.opl[i].reg == 0xB3 && run.opl[i].val == 0) off3.push_back(run.opl[i].time);
  }
  ASSERT_EQ(on0.size(), 60u);
  ASSERT_EQ(off0.size(), 60u);
  ASSERT_EQ(off3.size(), 60u);
  for (std::size_t n = 0; n < 60; ++n) {
    EXPECT_NEAR(machine::ToMillis(off0[n] - on0[n]), 61.0, 0.5);
    EXPECT_NEAR(machine::ToMillis(off3[n] - on3[n]), 1.0, 0.2);
  }
}

TEST(SpectrumScene, WithoutTheInstrumentFileTakesTheSameCourseWithSilence) {
  const SceneRun& run = RunScene(false);
  ASSERT_EQ(run.fNumbers.size(), 60u);
  ASSERT_EQ(run.heights.size(), 240u);
  // The same calls, the instrument all zero, every open failing with "not found".
  const auto expected = ExpectedTokens(run, {}, false);
  ASSERT_EQ(run.tokens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(run.tokens[i], expected[i]) << "call " << i;
  EXPECT_EQ(run.delays, WithFile().delays);
}

}  // namespace
}  // namespace amber
