// The spectrum scene on a headless PC, as the viewer sees and hears it: the
// captions, four bars standing while each note plays and gone before the next,
// what reaches the chip and when, with and without the instrument file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/spectrum_scene.h"
#include "support/fm_support.h"
#include "support/run_once.h"
#include "support/test_pc.h"
#include "support/vector_scene_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::Nanos;
using testing::RegWrite;

using Picture = std::vector<std::uint8_t>;  // 640x480 colour indices

// The notes the scene may play (OPL2 F-numbers at block 4) and the bars' colours, bar 1 first.
constexpr int kNoteTable[11] = {577, 544, 647, 611, 686, 385, 363, 432, 408, 458, 514};
constexpr std::uint8_t kBarColours[4] = {4, 2, 1, 14};
constexpr int kBarBottom = 240;
constexpr int kDepth = 10;
int BarLeft(int bar) { return 80 * (bar + 1); }  // bar 0..3; its front face is 31 pixels wide

std::uint8_t At(const Picture& p, int x, int y) { return p[static_cast<std::size_t>(y * 640 + x)]; }
bool IsBarColour(std::uint8_t c) { return std::find(std::begin(kBarColours), std::end(kBarColours), c) != std::end(kBarColours); }

// The chip's register file as the writes left it.
using Registers = std::array<int, 256>;
// The registers of a channel's two operators and its feedback byte, in the
// order of the instrument bytes of an SBI file.
std::array<int, 11> ChannelRegisters(int channel) {
  const int m = 8 * (channel / 3) + channel % 3, c = m + 3;
  return {0x20 + m, 0x20 + c, 0x40 + m, 0x40 + c, 0x60 + m, 0x60 + c, 0x80 + m, 0x80 + c, 0xE0 + m, 0xE0 + c, 0xC0 + channel};
}

// A chip reset as the chip receives it: every register 0x01..0xF5 cleared in
// ascending order, then waveform select and percussion mode enabled.
constexpr std::size_t kResetWrites = 247;
bool IsResetAt(const std::vector<RegWrite>& w, std::size_t i) {
  if (i + kResetWrites > w.size()) return false;
  for (std::size_t k = 0; k < 245; ++k)
    if (w[i + k].reg != static_cast<int>(0x01 + k) || w[i + k].val != 0) return false;
  return w[i + 245] == RegWrite{0, 0x01, 0x20} && w[i + 246] == RegWrite{0, 0xBD, 0x20};
}

// A channel keyed on or off outside the resets.
struct Key {
  Nanos time;
  int channel;
  bool on;
  int fNumber;
  int block;
};

struct SceneRun {
  std::vector<RegWrite> opl;
  std::vector<std::pair<std::string, int>> opens;  // file name, DOS result
  std::vector<int> delays;
  Picture beforeFirstNote;                         // the captions and lines alone
  std::vector<Picture> atKeyOn;                    // at each key-on of channel 0
  std::vector<Registers> chipAtKeyOn;
  std::vector<std::size_t> barColouredAtReset;     // bar-coloured pixels as each reset begins
  Picture end;
  std::uint16_t colourAfter = 99;
};

// Runs the scene in a scratch directory holding the built instrument file (or not).
SceneRun RunScene(bool withInstrumentFile) {
  testing::ScratchDir dir;
  if (withInstrumentFile) fs::copy_file(testing::BuiltInstrument(), dir.path() / "DOCGUTFZ.SBI");
  testing::TestPc t;
  t.startGraphics();
  // The drawing state the first text screen and the graphics mode switch leave.
  SetTextStyle(DefaultFont, HorizDir, 1);
  SceneRun run;
  const std::size_t firstEvent = t.trace().events().size();

  machine::Machine& m = t.machine();
  Registers chip{};
  bool first = true;
  m.fm().addWriteListener([&](Nanos, std::uint8_t reg, std::uint8_t val) {
    const Picture& screen = m.video().pixels();
    if (first) run.beforeFirstNote = screen;
    first = false;
    if (reg == 0x01 && val == 0)
      run.barColouredAtReset.push_back(static_cast<std::size_t>(std::count_if(screen.begin(), screen.end(), IsBarColour)));
    chip[reg] = val;
    if (reg == 0xB0 && (val & 0x20) != 0) {
      run.atKeyOn.push_back(screen);
      run.chipAtKeyOn.push_back(chip);
    }
  });
  SpectrumScene();
  run.end = m.video().pixels();
  run.colourAfter = GetColor();

  const auto& events = t.trace().events();
  for (std::size_t i = firstEvent; i < events.size(); ++i) {
    const machine::TraceEvent& e = events[i];
    if (e.ev == "opl") run.opl.push_back({e.time, static_cast<int>(e.integer("reg")), static_cast<int>(e.integer("val"))});
    if (e.ev == "file") run.opens.emplace_back(e.text("name"), static_cast<int>(e.integer("result")));
    if (e.ev == "delay") run.delays.push_back(static_cast<int>(e.integer("ms")));
  }
  return run;
}

SceneRun RunWithFile() { return RunScene(true); }
SceneRun RunWithoutFile() { return RunScene(false); }

std::size_t CountResets(const std::vector<RegWrite>& w) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < w.size(); ++i)
    if (IsResetAt(w, i)) {
      ++n;
      i += kResetWrites - 1;
    }
  return n;
}

std::vector<Key> Keys(const std::vector<RegWrite>& w) {
  std::vector<Key> keys;
  std::array<int, 9> low{};
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (IsResetAt(w, i)) {
      i += kResetWrites - 1;
      low = {};
      continue;
    }
    if (w[i].reg >= 0xA0 && w[i].reg <= 0xA8) low[static_cast<std::size_t>(w[i].reg - 0xA0)] = w[i].val;
    if (w[i].reg >= 0xB0 && w[i].reg <= 0xB8) {
      const int c = w[i].reg - 0xB0;
      keys.push_back({w[i].time, c, (w[i].val & 0x20) != 0, (w[i].val & 3) << 8 | low[static_cast<std::size_t>(c)],
                      (w[i].val >> 2) & 7});
    }
  }
  return keys;
}

// The top row of a bar's front face: the face's left edge read upwards from
// the bottom row as far as it has the bar's colour.
int BarTop(const Picture& p, int bar) {
  const std::uint8_t colour = kBarColours[bar];
  int y = kBarBottom;
  while (y > 0 && At(p, BarLeft(bar), y - 1) == colour) --y;
  return y;
}

std::vector<int> BarTops(const SceneRun& run) {
  std::vector<int> tops;
  for (const Picture& p : run.atKeyOn)
    for (int j = 0; j < 4; ++j) tops.push_back(BarTop(p, j));
  return tops;
}

using SpectrumSceneTest = testing::RunOnce<&RunWithFile>;

TEST_F(SpectrumSceneTest, SixtyNotesOfTheTableAtBlockFourOnFourChannels) {
  EXPECT_EQ(CountResets(run().opl), 61u);
  const std::vector<Key> keys = Keys(run().opl);
  ASSERT_EQ(keys.size(), 480u);
  std::set<int> heard;
  for (std::size_t n = 0; n < 60; ++n) {
    SCOPED_TRACE("note " + std::to_string(n));
    // Keyed on 0, 1, 2, 3, all at one pitch of the table; off 3, 2, 1, 0.
    const Key* note = &keys[8 * n];
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(note[k].on);
      EXPECT_EQ(note[k].channel, k);
      EXPECT_EQ(note[k].block, 4);
      EXPECT_EQ(note[k].fNumber, note[0].fNumber);
      EXPECT_FALSE(note[4 + k].on);
      EXPECT_EQ(note[4 + k].channel, 3 - k);
    }
    EXPECT_NE(std::find(std::begin(kNoteTable), std::end(kNoteTable), note[0].fNumber), std::end(kNoteTable))
        << note[0].fNumber;
    heard.insert(note[0].fNumber);
  }
  EXPECT_GE(heard.size(), 8u);  // over 60 notes most of the table is heard
  // The scene ends on a reset: nothing left keyed.
  EXPECT_TRUE(IsResetAt(run().opl, run().opl.size() - kResetWrites));
}

TEST_F(SpectrumSceneTest, EveryNoteReloadsTheInstrumentFileIntoChannelZeroOnly) {
  std::ifstream in(testing::BuiltInstrument(), std::ios::binary);
  std::vector<char> file(52);
  in.read(file.data(), 52);
  ASSERT_EQ(in.gcount(), 52);

  ASSERT_EQ(run().opens.size(), 60u);
  for (const auto& [name, result] : run().opens) {
    EXPECT_EQ(name, "DOCGUTFZ.SBI");
    EXPECT_EQ(result, 0);
  }
  ASSERT_EQ(run().chipAtKeyOn.size(), 60u);
  for (std::size_t n = 0; n < 60; ++n) {
    SCOPED_TRACE("note " + std::to_string(n));
    const Registers& chip = run().chipAtKeyOn[n];
    const auto own = ChannelRegisters(0);
    for (std::size_t b = 0; b < 11; ++b) EXPECT_EQ(chip[static_cast<std::size_t>(own[b])], static_cast<std::uint8_t>(file[36 + b])) << "byte " << b;
    for (int c = 1; c <= 3; ++c)
      for (int reg : ChannelRegisters(c)) EXPECT_EQ(chip[static_cast<std::size_t>(reg)], 0) << "channel " << c;
  }
}

TEST_F(SpectrumSceneTest, CaptionsAndLinesStandWhereTheyBelong) {
  testing::ReferenceScreen ref;
  const testing::LitPixels caption = ref.text(DefaultFont, 1, 15, 30, 280, "Real 3D Spectrum with 32-point Fourier Transform");
  const testing::LitPixels program = ref.text(DefaultFont, 4, 15, 0, 400, "NoteWeaver Pro");
  const testing::LitPixels credit = ref.text(DefaultFont, 1, 15, 500, 400, "Music by: Zorbo");
  struct Box {
    const testing::LitPixels* text;
    int x0, y0, x1, y1;
  } const boxes[] = {{&caption, 30, 280, 413, 287}, {&program, 0, 400, 447, 431}, {&credit, 500, 400, 619, 407}};
  testing::LitPixels expected;
  for (const Box& b : boxes) {
    ASSERT_FALSE(b.text->empty());
    for (auto p : *b.text) {
      ASSERT_GE(testing::XOf(p), b.x0);
      ASSERT_LE(testing::XOf(p), b.x1);
      ASSERT_GE(testing::YOf(p), b.y0);
      ASSERT_LE(testing::YOf(p), b.y1);
    }
    expected = testing::Union(expected, *b.text);
  }
  // The base line one row under the bars and three short lines ten rows higher.
  Picture lines(640 * 480, 0);
  for (auto [y, x0, x1] : {std::array{241, 80, 350}, {231, 120, 160}, {231, 200, 250}, {231, 280, 340}})
    for (int x = x0; x <= x1; ++x) lines[static_cast<std::size_t>(y * 640 + x)] = 15;
  expected = testing::Union(expected, testing::Lit(lines));

  const testing::LitPixels seen = testing::Lit(run().beforeFirstNote);
  EXPECT_EQ(testing::Differences(seen, expected), 0u)
      << "seen " << testing::Describe(seen) << ", expected " << testing::Describe(expected);
}

TEST_F(SpectrumSceneTest, FourSolidBarsStandOnRow240WhileTheNotePlays) {
  ASSERT_EQ(run().atKeyOn.size(), 60u);
  for (std::size_t n = 0; n < 60; ++n) {
    SCOPED_TRACE("note " + std::to_string(n));
    const Picture& p = run().atKeyOn[n];
    std::size_t coloured = 0;
    for (int j = 0; j < 4; ++j) {
      SCOPED_TRACE("bar " + std::to_string(j + 1));
      const std::uint8_t colour = kBarColours[j];
      const int x0 = BarLeft(j), x1 = x0 + 30, top = BarTop(p, j);
      ASSERT_GE(top, 0);
      ASSERT_LE(top, 199);
      // The front face, filled; nothing of the bar beside its bottom row.
      for (int y = top; y <= kBarBottom; ++y)
        for (int x = x0; x <= x1; ++x) ASSERT_EQ(At(p, x, y), colour) << x << "," << y;
      EXPECT_NE(At(p, x0 - 1, kBarBottom), colour);
      EXPECT_NE(At(p, x1 + 1, kBarBottom), colour);
      // The top face and right side 10 deep: its back edge (unless the bar
      // is so high that it lies above the screen) and its right back edge.
      const int back = top - kDepth;
      if (back >= 0) {
        for (int x = x0 + kDepth; x <= x1 + kDepth; ++x) EXPECT_EQ(At(p, x, back), colour) << x;
      }
      for (int y = std::max(back, 0); y <= kBarBottom - kDepth; ++y) EXPECT_EQ(At(p, x1 + kDepth, y), colour) << y;
      // Every pixel of its colour lies in the bar's box.
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
          if (At(p, x, y) == colour) {
            ++coloured;
            ASSERT_TRUE(x >= x0 && x <= x1 + kDepth && y >= top - kDepth && y <= kBarBottom) << x << "," << y;
          }
    }
    // Whatever is not a bar is the captions and lines.
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (!IsBarColour(p[i])) {
        ASSERT_TRUE(p[i] == run().beforeFirstNote[i] || p[i] == 0) << "pixel " << i;
      }
    }
    EXPECT_GT(coloured, 4u * 31u);
  }
}

TEST_F(SpectrumSceneTest, BarsAreGoneBeforeEachResetAndTheScreenEndsAsItBegan) {
  ASSERT_EQ(run().barColouredAtReset.size(), 61u);
  for (const std::size_t n : run().barColouredAtReset) EXPECT_EQ(n, 0u);
  // Erasing the bars takes the short lines with them where the bars' outlines
  // crossed them; everything else is as before the first note.
  const Picture& before = run().beforeFirstNote;
  const Picture& end = run().end;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool underBars = x >= BarLeft(0) && x <= BarLeft(3) + 30 + kDepth && y <= kBarBottom;
      if (underBars)
        ASSERT_TRUE(At(end, x, y) == 0 || At(end, x, y) == At(before, x, y)) << x << "," << y;
      else
        ASSERT_EQ(At(end, x, y), At(before, x, y)) << x << "," << y;
    }
  for (int x = 80; x <= 350; ++x) EXPECT_EQ(At(end, x, 241), 15) << x;
  EXPECT_EQ(run().colourAfter, 0);
}

TEST_F(SpectrumSceneTest, DrawsFourHeightsThenTheNoteFromOneRandomSequence) {
  const std::vector<int> tops = BarTops(run());
  const std::vector<Key> keys = Keys(run().opl);
  ASSERT_EQ(tops.size(), 240u);
  ASSERT_EQ(keys.size(), 480u);
  testing::TestPc reference;  // the same generator, untouched since start-up
  for (std::size_t n = 0; n < 60; ++n) {
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(tops[4 * n + j], Random(200)) << "note " << n << " bar " << j + 1;
    EXPECT_EQ(keys[8 * n].fNumber, kNoteTable[Random(11)]) << "note " << n;
  }
}

TEST_F(SpectrumSceneTest, KeepsItsPaceWithEveryNoteSeventyOneMillisecondsOfWaiting) {
  ASSERT_EQ(run().delays.size(), 480u);
  int total = 0;
  for (const int d : run().delays) total += d;
  EXPECT_EQ(total, 60 * 71);
  // Channel 0 sounds 61 ms, channel 1 41, channel 2 21, channel 3 1 (plus the
  // few microseconds of the writes between).
  const std::vector<Key> keys = Keys(run().opl);
  ASSERT_EQ(keys.size(), 480u);
  const double held[4] = {61.0, 41.0, 21.0, 1.0};
  for (std::size_t n = 0; n < 60; ++n)
    for (std::size_t k = 0; k < 4; ++k) {
      const Key& on = keys[8 * n + k];
      const Key& off = keys[8 * n + 7 - k];
      ASSERT_EQ(on.channel, off.channel);
      EXPECT_NEAR(machine::ToMillis(off.time - on.time), held[k], 0.5) << "note " << n << " channel " << k;
    }
}

TEST_F(SpectrumSceneTest, WithoutTheInstrumentFileTakesTheSameCourseInSilence) {
  const SceneRun& without = testing::Once<&RunWithoutFile>();
  ASSERT_EQ(without.opens.size(), 60u);
  for (const auto& [name, result] : without.opens) EXPECT_EQ(result, 2) << name;  // not found
  // The same bars, notes and waits; channel 0 programmed with nothing.
  EXPECT_EQ(BarTops(without), BarTops(run()));
  const std::vector<Key> keys = Keys(without.opl), withFile = Keys(run().opl);
  ASSERT_EQ(keys.size(), withFile.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(keys[i].channel, withFile[i].channel) << i;
    EXPECT_EQ(keys[i].on, withFile[i].on) << i;
    EXPECT_EQ(keys[i].fNumber, withFile[i].fNumber) << i;
  }
  EXPECT_EQ(without.delays, run().delays);
  EXPECT_EQ(CountResets(without.opl), 61u);
  for (const Registers& chip : without.chipAtKeyOn)
    for (int reg : ChannelRegisters(0)) EXPECT_EQ(chip[static_cast<std::size_t>(reg)], 0) << reg;
  EXPECT_EQ(without.end, run().end);
}

}  // namespace
}  // namespace amber
