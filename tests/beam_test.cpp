// The beam that scans video memory out to the screen: the timing of each
// mode, what each row of a refresh shows, fills and clears landing row by row,
// mode sets, and DAC writes in the middle of a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/palette.h"
#include "platform/machine/video_mode.h"
#include "platform/runtime/runtime.h"
#include "support/frame_recorder.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using machine::kMode320x200x256;
using machine::kMode640x480x16;
using machine::kModeText80x25;
using machine::Nanos;
using machine::Rgb6;

Nanos PeriodOf(const machine::ModeInfo& mode) { return std::llround(1e9 / mode.refreshHz); }

// When the beam draws row `row` of the picture in the refresh period of
// `mode` that ends at `end`: after the blanked lines, a row at the first of its
// scan lines, each line the period over the mode's lines.
Nanos RowMoment(const machine::ModeInfo& mode, Nanos end, int row) {
  const Nanos period = PeriodOf(mode);
  const int line = mode.totalLines - mode.visibleLines + row * mode.linesPerRow;
  return end - period + std::llround(static_cast<double>(line) * static_cast<double>(period) / mode.totalLines);
}

// The same in the period now under way.
Nanos RowMoment(machine::Machine& m, int row) { return RowMoment(m.video().mode(), m.nextRefreshTime(), row); }

TEST(Beam, EachModeRefreshesAtItsDotClockOverTheDotsOfAWholeFrame) {
  struct Case {
    int mode;
    int lines, visible, rowsShown;
  };
  const Case cases[] = {{kModeText80x25, 449, 400, 400}, {kMode640x480x16, 525, 480, 480}, {kMode320x200x256, 449, 400, 200}};
  for (const Case& c : cases) {
    const machine::ModeInfo& mode = machine::ModeInfoFor(c.mode);
    SCOPED_TRACE(c.mode);
    EXPECT_NEAR(mode.dotClockHz / (mode.dotsPerLine * mode.totalLines), mode.refreshHz, 0.001);
    EXPECT_EQ(mode.totalLines, c.lines);
    EXPECT_EQ(mode.visibleLines, c.visible);
    EXPECT_EQ(mode.visibleLines / mode.linesPerRow, c.rowsShown);
    EXPECT_EQ(mode.height, c.rowsShown);
  }
  // 640x480: 31.778 us a line.
  testing::TestPc t;
  t.machine().setVideoMode(kMode640x480x16);
  EXPECT_EQ(t.machine().scanLineNanos(), 31778);
}

// A rectangle of video memory, rewritten at once while the beam is in its
// middle: the refresh shows the rows the beam had drawn as they were and the
// rest as they became, split at the beam's line, in every mode. In text mode
// the split falls inside a cell row, so its characters show both halves.
TEST(Beam, ARectangleRewrittenWhileTheBeamIsInItsMiddleSplitsAtTheBeamsLine) {
  struct Case {
    const char* name;
    int mode;
    int top, bottom;  // rows of the picture the rectangle covers
    int beamRow;      // the row the beam is about to draw at the rewrite
  };
  const Case cases[] = {
      {"640x480", kMode640x480x16, 100, 299, 200},
      {"320x200", kMode320x200x256, 50, 149, 100},
      // Cell rows 5..14 are scan lines 80..239; the beam is at line 7 of cell row 10.
      {"text", kModeText80x25, 80, 239, 167},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestPc t;
    machine::Machine& m = t.machine();
    testing::FrameRecorder rec;
    m.setVideoMode(c.mode);
    m.setFrontEnd(&rec);
    // Old colour 1 and new colour 4: in text mode as the background of blank cells.
    const auto paint = [&](std::uint8_t colour) {
      machine::VideoAdapter& v = m.video();
      if (c.mode == kModeText80x25) {
        for (int row = c.top / 16; row <= c.bottom / 16; ++row)
          for (int col = 10; col < 30; ++col) v.setCell(col, row, {' ', static_cast<std::uint8_t>(colour << 4)});
      } else {
        for (int y = c.top; y <= c.bottom; ++y) v.fillSpan(y, 10, 99, colour);
      }
    };
    paint(1);
    m.waitForRetrace();
    m.advanceTo(RowMoment(m, c.beamRow));
    paint(4);
    const std::size_t before = rec.frames.size();
    m.waitForRetrace();
    ASSERT_EQ(rec.frames.size(), before + 1);
    const machine::Frame& f = rec.frames.back();
    std::string rows;
    for (int y = 0; y < f.height; ++y) {
      const int want = y < c.top || y > c.bottom ? 0 : y < c.beamRow ? 1 : 4;
      if (f.at(95, y) != want) rows += std::to_string(y) + " ";
    }
    EXPECT_EQ(rows, "") << "rows showing the wrong colour";
    // The next refresh shows the rectangle new all over.
    m.waitForRetrace();
    EXPECT_EQ(rec.frames.back().at(95, c.top), 4);
    EXPECT_EQ(rec.frames.back().at(95, c.beamRow - 1), 4);
    m.setFrontEnd(nullptr);
  }
}

// A fill or a clear is written row by row from the top, each row when the
// call's modelled time has gone on by that row's share; the beam may meet it
// half done. A fill quicker than one scan line lands whole at its start.
TEST(Beam, FillsAndClearsLandRowByRowAsTheCardWritesThem) {
  struct Case {
    const char* name;
    int mode;
    int top, bottom;  // the library's rows filled
    int left, right;
    int beamRow;      // the row of the picture the beam is about to draw when the call starts
    Nanos lead;       // how long before that moment the call starts
    bool clear;       // ClearDevice rather than a Bar
  };
  const Case cases[] = {
      // The clear runs down faster than the beam: it catches up with it
      // some rows further on; above, the old picture.
      {"clear, beam near the top", kMode640x480x16, 0, 479, 0, 639, 20, 0, true},
      {"clear in 320x200", kMode320x200x256, 0, 199, 0, 319, 30, 0, true},
      // A whole-screen bar takes as long; started as the beam is halfway
      // down, the beam stays ahead of it all the way.
      {"bar, beam halfway", kMode640x480x16, 0, 479, 0, 639, 240, 0, false},
      // Two rows of 100 pixels cost 28 us, less than a line: both rows are
      // there when the beam reaches the second, 5 us after the call began.
      {"short bar, whole", kMode640x480x16, 200, 201, 0, 99, 201, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestPc t;
    machine::Machine& m = t.machine();
    t.startGraphics();
    if (c.mode != kMode640x480x16) m.setVideoMode(c.mode);
    machine::VideoAdapter& v = m.video();
    for (int y = 0; y < v.surfaceHeight(); ++y) v.fillSpan(y, 0, v.surfaceWidth() - 1, 15);
    testing::FrameRecorder rec;
    m.setFrontEnd(&rec);
    SetFillStyle(SolidFill, 4);
    m.waitForRetrace();
    const Nanos start = RowMoment(m, c.beamRow) - c.lead;
    m.advanceTo(start);
    const std::size_t before = rec.frames.size();
    const machine::CostModel& costs = m.costs();
    Nanos duration = 0;
    if (c.clear) {
      ClearDevice();
      duration = costs.drawing(costs.clearDevice);
    } else {
      Bar(static_cast<std::int16_t>(c.left), static_cast<std::int16_t>(c.top), static_cast<std::int16_t>(c.right),
          static_cast<std::int16_t>(c.bottom));
      duration = costs.drawing(costs.graphCall + costs.graphSpanPixel * (c.right - c.left + 1) * (c.bottom - c.top + 1));
    }
    EXPECT_EQ(m.now(), start + duration) << "the call's time is its modelled cost";
    m.waitForRetrace();
    ASSERT_GE(rec.frames.size(), before + 1);
    const machine::Frame& f = rec.frames[before];
    const int rows = c.bottom - c.top + 1;
    const bool atOnce = duration < m.scanLineNanos();
    const std::uint8_t fresh = c.clear ? 0 : 4;
    std::string wrong;
    for (int y = 0; y < f.height; ++y) {
      std::uint8_t want = 15;
      if (y >= c.top && y <= c.bottom) {
        // Row y of the call lands once its share of the time has gone by.
        const Nanos lands = atOnce ? start : start + duration * (y - c.top) / rows;
        // The beam drew row y at its moment, after any write at that moment.
        if (lands <= RowMoment(v.mode(), f.time, y)) want = fresh;
      }
      if (f.at(c.left, y) != want) wrong += std::to_string(y) + " ";
    }
    EXPECT_EQ(wrong, "") << "rows showing the wrong colour";
    m.setFrontEnd(nullptr);
  }
}

// A mode set starts a period of the new mode at once; the frame the beam was
// drawing in the old mode is never handed over.
TEST(Beam, AModeSetDropsTheHalfScannedFrameAndStartsAPeriodAtOnce) {
  testing::TestPc t;
  machine::Machine& m = t.machine();
  m.setVideoMode(kMode640x480x16);
  testing::FrameRecorder rec;
  m.setFrontEnd(&rec);
  m.waitForRetrace();
  m.advanceTo(RowMoment(m, 240));
  const std::size_t before = rec.frames.size();
  const Nanos oldEnd = m.nextRefreshTime();
  m.setVideoMode(kMode320x200x256);
  const Nanos set = m.now();
  ASSERT_LT(set, oldEnd + PeriodOf(machine::ModeInfoFor(kMode640x480x16)));
  Delay(100);
  m.setFrontEnd(nullptr);
  // The mode set's 20 ms let the old period end once; then 320x200 periods
  // from the moment of the set.
  ASSERT_GE(rec.frames.size(), before + 3);
  EXPECT_EQ(rec.frames[before].time, oldEnd);
  EXPECT_EQ(rec.frames[before].biosMode, kMode640x480x16);
  const Nanos period = PeriodOf(machine::ModeInfoFor(kMode320x200x256));
  for (std::size_t i = before + 1; i < rec.frames.size(); ++i) {
    EXPECT_EQ(rec.frames[i].biosMode, kMode320x200x256);
    EXPECT_EQ(rec.frames[i].time, set + static_cast<Nanos>(i - before) * period);
  }
}

// A DAC register written while the beam is on row 200 colours the rows from
// 200 down; one written through the video BIOS waits for the blanking and
// lands between two frames, whole.
TEST(Beam, ADacWriteOnRow200ShowsFromRow200DownAndABiosUploadBetweenFrames) {
  testing::TestPc t;
  machine::Machine& m = t.machine();
  m.setVideoMode(kMode640x480x16);
  machine::VideoAdapter& v = m.video();
  for (int y = 0; y < 480; ++y) v.fillSpan(y, 0, 639, 1);
  testing::FrameRecorder rec;
  m.setFrontEnd(&rec);
  m.waitForRetrace();
  const Rgb6 blue = v.dac()[1], red{63, 0, 0}, green{0, 63, 0};
  m.advanceTo(RowMoment(m, 200));
  v.setDac(1, red);
  m.waitForRetrace();
  const machine::Frame& f = rec.frames.back();
  EXPECT_EQ(f.colourAt(320, 0), blue);
  EXPECT_EQ(f.colourAt(320, 199), blue);
  EXPECT_EQ(f.colourAt(320, 200), red);
  EXPECT_EQ(f.colourAt(320, 479), red);
  ASSERT_EQ(f.dacChanges.size(), 1u);
  EXPECT_EQ(f.dacChanges[0], (machine::DacChange{200, 1, red}));

  // One nanosecond later the beam has drawn row 200 already.
  m.advanceTo(RowMoment(m, 200) + 1);
  v.setDac(1, blue);
  m.waitForRetrace();
  EXPECT_EQ(rec.frames.back().colourAt(320, 200), red);
  EXPECT_EQ(rec.frames.back().colourAt(320, 201), blue);

  // The BIOS upload, asked for with the beam on row 200.
  m.setVideoMode(kMode320x200x256);
  for (int y = 0; y < 200; ++y) v.fillSpan(y, 0, 319, 1);
  m.waitForRetrace();
  m.advanceTo(RowMoment(m, 100));
  const std::size_t before = rec.frames.size();
  const std::uint8_t table[3] = {0, 63, 0};
  Registers regs;
  regs.ax = 0x1012;
  regs.bx = 1;
  regs.cx = 1;
  regs.esdx = table;
  Intr(0x10, regs);
  m.waitForRetrace();
  m.setFrontEnd(nullptr);
  ASSERT_EQ(rec.frames.size(), before + 2);
  for (std::size_t i = before; i < before + 2; ++i) {
    const machine::Frame& g = rec.frames[i];
    EXPECT_TRUE(g.dacChanges.empty());
    const Rgb6 want = i == before ? machine::DefaultPalette256()[1] : green;
    EXPECT_EQ(g.colourAt(160, 0), want);
    EXPECT_EQ(g.colourAt(160, 199), want);
  }
}

}  // namespace
}  // namespace amber
