// The emulated PC's hardware: clock, refresh, mode sets, the DAC.
#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "platform/machine/palette.h"
#include "platform/runtime/runtime.h"
#include "support/frame_recorder.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using machine::kMode320x200x256;
using machine::kMode640x480x16;
using machine::kModeText80x25;
using machine::kNanosPerMilli;
using machine::Rgb6;

TEST(Dac, SixBitLevelsExpandByRepeatingTheTopBits) {
  // The expansion is (v << 2) | (v >> 4), which maps the ends exactly: 63 gives 252 + 3 = 255, 21
  // gives 84 + 1 = 85 and 62 gives 248 + 3 = 251. A plain shift would leave full white at 252.
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {1, 4}, {21, 85}, {42, 170}, {62, 251}, {63, 255}};
  for (auto [six, eight] : cases) EXPECT_EQ(machine::Expand6To8(six), eight) << int(six);
}

TEST(Dac, DefaultPalettesHoldTheAdaptersColours) {
  const machine::Palette& p = machine::DefaultPalette256();
  EXPECT_EQ(p[6], (Rgb6{42, 21, 0}));    // brown
  EXPECT_EQ(p[14], (Rgb6{63, 63, 21}));  // yellow
  EXPECT_EQ(p[16], (Rgb6{0, 0, 0}));     // grey ramp
  EXPECT_EQ(p[23], (Rgb6{24, 24, 24}));
  EXPECT_EQ(p[31], (Rgb6{63, 63, 63}));
  // First hue block: blue, through magenta and red, to yellow, green and cyan.
  EXPECT_EQ(p[32], (Rgb6{0, 0, 63}));
  // A hue block has 24 entries, so the nine blocks fill 32 to 247: the second starts at 56 and the
  // last at 32 + 8 * 24 = 224.
  EXPECT_EQ(p[33], (Rgb6{16, 0, 63}));
  EXPECT_EQ(p[36], (Rgb6{63, 0, 63}));
  EXPECT_EQ(p[40], (Rgb6{63, 0, 0}));
  EXPECT_EQ(p[44], (Rgb6{63, 63, 0}));
  EXPECT_EQ(p[48], (Rgb6{0, 63, 0}));
  EXPECT_EQ(p[52], (Rgb6{0, 63, 63}));
  EXPECT_EQ(p[55], (Rgb6{0, 16, 63}));
  // Second block, mid saturation; last block, dark and pale.
  EXPECT_EQ(p[56], (Rgb6{31, 31, 63}));
  EXPECT_EQ(p[224], (Rgb6{11, 11, 16}));
  EXPECT_EQ(p[247], (Rgb6{11, 12, 16}));
  // The eight entries after the last hue block are black.
  for (int i = 248; i < 256; ++i) EXPECT_EQ(p[static_cast<std::size_t>(i)], (Rgb6{0, 0, 0}));
}

TEST(VideoAdapter, ModeSetsClearMemoryAndLoadTheirPalette) {
  testing::TestPc t;
  machine::Machine& m = t.machine();
  m.setVideoMode(kMode320x200x256);
  m.video().writePixel(5, 5, 200);
  m.video().setDac(1, {1, 2, 3});
  // The same mode is set again on purpose: even with no change of mode, both the pixel and the
  // altered DAC entry must be reset.
  m.setVideoMode(kMode320x200x256);
  EXPECT_EQ(m.video().readPixel(5, 5), 0);
  EXPECT_EQ(m.video().dac()[1], machine::DefaultPalette256()[1]);

  m.setVideoMode(kMode640x480x16);
  EXPECT_EQ(m.video().surfaceWidth(), 640);
  m.video().writePixel(639, 479, 0xFF);
  EXPECT_EQ(m.video().readPixel(639, 479), 0x0F) << "16-colour memory keeps four bits";
  m.video().writePixel(640, 0, 1);  // outside: dropped
  m.video().writePixel(-1, 0, 1);

  m.setVideoMode(kModeText80x25);
  // Text mode has no pixel surface, so its width reads 0 and the screen is checked through its
  // cells.
  EXPECT_EQ(m.video().surfaceWidth(), 0);
  EXPECT_EQ(m.video().cell(0, 0).ch, ' ');
  const auto modes = t.trace().eventsOf("mode");
  // One event per call, the repeated 320x200 set included, so the 640x480 set is at index 2 and
  // text at index 3.
  ASSERT_EQ(modes.size(), 4u);
  EXPECT_EQ(modes[0].integer("mode"), 19);
  EXPECT_EQ(modes[2].integer("mode"), 18);
  EXPECT_EQ(modes[3].integer("mode"), 3);
}

TEST(Refresh, FramesFollowEachModesRate) {
  testing::TestPc t;
  testing::FrameRecorder rec;
  t.machine().setVideoMode(kMode640x480x16);
  t.machine().setFrontEnd(&rec);
  const auto start = t.machine().now();
  Delay(1000);
  // The tolerance of one frame allows for where in a refresh the second begins and ends.
  EXPECT_NEAR(static_cast<double>(rec.frames.size()), 59.94, 1.0);
  EXPECT_GT(rec.frames.front().time, start);
  t.machine().setVideoMode(kMode320x200x256);
  // Drops the frames of the 640x480 mode, so that the count and the intervals below belong to the
  // new mode alone.
  rec.frames.clear();
  Delay(1000);
  EXPECT_NEAR(static_cast<double>(rec.frames.size()), 70.09, 1.0);
  EXPECT_EQ(rec.frames.back().width, 320);
  for (std::size_t i = 1; i < rec.frames.size(); ++i)
    EXPECT_NEAR(static_cast<double>(rec.frames[i].time - rec.frames[i - 1].time), 1e9 / 70.086, 1.0);
  // The recorder is declared after the PC and so is destroyed first; detaching it keeps the
  // machine from holding a dangling pointer.
  t.machine().setFrontEnd(nullptr);
}

// Nothing lingers from one refresh to the next: a pixel shows only if it was
// lit when the beam drew its row.
TEST(Refresh, APixelShowsOnlyIfLitWhenTheBeamDrawsItsRow) {
  testing::TestPc t;
  testing::FrameRecorder rec;
  t.machine().setFrontEnd(&rec);
  t.machine().setVideoMode(kMode640x480x16);
  // Lines the test up with the start of a blanking, since the waits below are measured from there.
  t.machine().waitForRetrace();
  const std::size_t before = rec.frames.size();
  // Lit and put out again in the blanking, before the beam comes down: never seen.
  t.video().writePixel(100, 100, 15);
  t.machine().advance(kNanosPerMilli);
  t.video().writePixel(100, 100, 0);
  // Lit in the blanking and put out when the beam is far below it: seen.
  t.video().writePixel(300, 10, 14);
  // A pixel that stays lit.
  t.video().writePixel(200, 200, 4);
  // With the 1 ms before, this is 11 ms into a refresh of about 16.7 ms: the beam is well past
  // rows 10 and 200, but the frame is not finished.
  t.machine().advance(10 * kNanosPerMilli);
  t.video().writePixel(300, 10, 0);
  t.machine().waitForRetrace();
  // Exactly one frame must have been added, or back() would be a different refresh from the one
  // the writes were timed against.
  ASSERT_EQ(rec.frames.size(), before + 1);
  EXPECT_EQ(rec.frames.back().at(100, 100), 0);
  EXPECT_EQ(rec.frames.back().at(300, 10), 14);
  EXPECT_EQ(rec.frames.back().at(200, 200), 4);
  // The refresh after shows the screen as it stands.
  t.machine().waitForRetrace();
  EXPECT_EQ(rec.frames.back().at(300, 10), 0);
  EXPECT_EQ(rec.frames.back().at(200, 200), 4);
  EXPECT_EQ(rec.frames.back().colourAt(200, 200), (Rgb6{42, 0, 0}));
  t.machine().setFrontEnd(nullptr);
}

TEST(Refresh, TextModeShowsCellsWithTheirAttributes) {
  testing::TestPc t;
  testing::FrameRecorder rec;
  t.machine().setFrontEnd(&rec);
  // The attribute's low four bits are the foreground and the next three the background: 0x1E is 14
  // on 1. Bit 7 blinks, so 0x8E below is a blinking 14 on 0.
  t.video().setCell(1, 0, {0xDB, 0x1E});  // full block, yellow on blue
  t.video().setCell(2, 0, {0xDB, 0x8E});  // blinking
  t.machine().waitForRetrace();
  const machine::Frame& f = rec.frames.back();
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  // Cells are 9 pixels wide (720 / 80), so column 1 starts at x = 9 and its ninth pixel is at 9 +
  // 8.
  EXPECT_EQ(f.at(9 + 3, 5), 14);
  EXPECT_EQ(f.at(9 + 8, 5), 14) << "line-drawing characters fill the ninth column";
  EXPECT_EQ(f.at(0, 5), 0);
  // The blinking cell goes dark for half of each blink period.
  bool seenOff = false, seenOn = false;
  for (int i = 0; i < 40; ++i) {
    t.machine().waitForRetrace();
    (rec.frames.back().at(18 + 3, 5) == 14 ? seenOn : seenOff) = true;
  }
  EXPECT_TRUE(seenOn && seenOff);
  t.machine().setFrontEnd(nullptr);
}

TEST(VirtualClock, DelayAdvancesByExactlyTheWait) {
  testing::TestPc t;
  const auto start = t.machine().now();
  Delay(30);
  EXPECT_EQ(t.machine().now() - start, 30 * kNanosPerMilli);
  Delay(0);
  EXPECT_EQ(t.machine().now() - start, 30 * kNanosPerMilli);
  // 65535 is the largest 16-bit count, so this would show a wait cut short by signed or narrow
  // arithmetic.
  Delay(65535);
  EXPECT_EQ(t.machine().now() - start, (30 + 65535) * kNanosPerMilli);
  EXPECT_EQ(t.totalDelayMs(), 30 + 65535);
}

TEST(Keyboard, TheBufferHoldsFifteenKeysAndKeyTestLeavesThem) {
  testing::TestPc t;
  // Twenty keys, 'a' to 't', are pushed; the last five are dropped, not the oldest, which is why
  // 'a' is still read first.
  for (int i = 0; i < 20; ++i) t.machine().keyboard().push({0, static_cast<std::uint8_t>('a' + i)});
  EXPECT_EQ(t.machine().keyboard().size(), 15u);
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(t.machine().keyboard().size(), 14u);
}

TEST(TimeOfDay, ASeedFixesTheRandomSequence) {
  // Each draw builds its own PC, so the only thing that differs between two sequences is the time
  // of day that Randomize takes its seed from.
  auto draw = [](double seconds) {
    machine::MachineConfig c;
    c.timeOfDaySeconds = seconds;
    testing::TestPc t(c);
    Randomize();
    std::vector<int> v;
    for (int i = 0; i < 8; ++i) v.push_back(Random(1000));
    return v;
  };
  EXPECT_EQ(draw(3600.5), draw(3600.5));
  EXPECT_NE(draw(3600.5), draw(7200.25));
}

TEST(Random, StaysInRange) {
  testing::TestPc t;
  Randomize();
  // The upper bound is exclusive: Random(255) may give 254 but not 255, and RandomReal stays below
  // 1.0.
  for (int i = 0; i < 20000; ++i) {
    const int r = Random(255);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 255);
    const double d = RandomReal();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // A range of zero or less yields 0, and a range of 1 has 0 as its only value.
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  EXPECT_EQ(Random(1), 0);
}

}  // namespace
}  // namespace amber
