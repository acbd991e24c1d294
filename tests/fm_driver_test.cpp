// The OPL2 driver as the chip sees it: port accesses, register writes, their
// order and their pace, on a headless machine.
#include <gtest/gtest.h>

#include <functional>

#include "sound/fm_synth.h"
#include "sound/sound_card_settings.h"
#include "support/case_names.h"
#include "support/fm_support.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using testing::OplWrites;
using testing::PortAccess;
using testing::RegWrite;

// FmNoteOn and its kin take no machine argument, so the TestPc has to be constructed before the
// action runs. A fresh one for each call keeps one case's writes out of the next case's trace.
std::vector<RegWrite> WritesOf(const std::function<void()>& action) {
  testing::TestPc t;
  action();
  return OplWrites(t.trace());
}

// Eleven different bytes, so a value sent to the wrong register or in the wrong order shows up in
// the comparison.
constexpr FmInstrument kNumbered = {{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB}};

// Pairs the registers, in the order the driver must write them, with the instrument's bytes: for
// channel 3, 0x28 gets 0xA1 and the last, 0xC3, gets 0xAB. At most eleven registers may be listed.
// The leading 0 fills the time field; real writes carry later times, so these comparisons rely on
// RegWrite equality leaving time out.
std::vector<RegWrite> InstrumentWrites(std::initializer_list<int> regs) {
  std::vector<RegWrite> w;
  int byte = 0;
  for (const int reg : regs) w.push_back({0, reg, kNumbered.bytes[byte++]});
  return w;
}

TEST(FmWrite, AddressSixStatusReadsDataThirtyFiveStatusReads) {
  testing::TestPc t;
  // Attached just before the call, so the list holds FmWrite's accesses alone: 1 + 6 + 1 + 35 =
  // 43.
  testing::PortRecorder ports(t.machine());
  const machine::Nanos before = t.machine().now();
  FmWrite(0xB4, 0x5C);

  std::vector<PortAccess> expected;
  expected.push_back({true, 0x388, 0xB4});
  for (int i = 0; i < 6; ++i) expected.push_back({false, 0x388, 0x06});
  expected.push_back({true, 0x389, 0x5C});
  for (int i = 0; i < 35; ++i) expected.push_back({false, 0x388, 0x06});
  EXPECT_EQ(ports.accesses, expected);
  // 43 bus cycles of about a microsecond: the chip's pace comes from them alone.
  EXPECT_EQ(t.machine().now() - before, 43 * t.machine().costs().portAccess);
  EXPECT_EQ(t.machine().fm().reg(0xB4), 0x5C);
}

struct RegisterCase {
  const char* name;
  // Kept as a callable because the table is built before any machine exists; WritesOf runs it once
  // there is one.
  std::function<void()> action;
  std::vector<RegWrite> expected;
};

class DriverRegisters : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(DriverRegisters, WritesExactlyTheseRegistersInOrder) {
  EXPECT_EQ(WritesOf(GetParam().action), GetParam().expected);
}

// The key-on value is 0x20 | block << 2 | fNumber >> 8. For 577 (0x241) in block 4 the low byte
// 0x41 goes out first, then 0x20 | 0x10 | 0x02 = 0x32. With block 8 the shifted block lands on the
// key bit itself, giving 0x22. Channels wrap at 11, not 9: 12 becomes 1 and 14 becomes 3, while 10
// passes through.
INSTANTIATE_TEST_SUITE_P(
    Cases, DriverRegisters,
    ::testing::Values(
        RegisterCase{"NoteOnA4", [] { FmNoteOn(0, 577, 4); }, {{0, 0xA0, 0x41}, {0, 0xB0, 0x32}}},
        RegisterCase{"NoteOnD4Channel2", [] { FmNoteOn(2, 385, 4); }, {{0, 0xA2, 0x81}, {0, 0xB2, 0x31}}},
        RegisterCase{"NoteOnChannel12IsChannel1", [] { FmNoteOn(12, 577, 4); }, {{0, 0xA1, 0x41}, {0, 0xB1, 0x32}}},
        RegisterCase{"NoteOnChannel10Unchecked", [] { FmNoteOn(10, 0x3FF, 7); }, {{0, 0xAA, 0xFF}, {0, 0xBA, 0x3F}}},
        // Neither the F-number's high part nor the block is masked.
        RegisterCase{"NoteOnWideFNumber", [] { FmNoteOn(0, 0x0500, 4); }, {{0, 0xA0, 0x00}, {0, 0xB0, 0x35}}},
        RegisterCase{"NoteOnBlock8", [] { FmNoteOn(0, 577, 8); }, {{0, 0xA0, 0x41}, {0, 0xB0, 0x22}}},
        RegisterCase{"NoteOnEverythingSet", [] { FmNoteOn(0, 0xFFFF, 0xFF); }, {{0, 0xA0, 0xFF}, {0, 0xB0, 0xFF}}},
        RegisterCase{"NoteOff3", [] { FmNoteOff(3); }, {{0, 0xB3, 0x00}}},
        RegisterCase{"NoteOff14IsChannel3", [] { FmNoteOff(14); }, {{0, 0xB3, 0x00}}},
        RegisterCase{"Instrument3", [] { FmSetInstrument(3, kNumbered); },
                     InstrumentWrites({0x28, 0x2B, 0x48, 0x4B, 0x68, 0x6B, 0x88, 0x8B, 0xE8, 0xEB, 0xC3})},
        RegisterCase{"Instrument11IsChannel0", [] { FmSetInstrument(11, kNumbered); },
                     InstrumentWrites({0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0})},
        RegisterCase{"Instrument5", [] { FmSetInstrument(5, kNumbered); },
                     InstrumentWrites({0x2A, 0x2D, 0x4A, 0x4D, 0x6A, 0x6D, 0x8A, 0x8D, 0xEA, 0xED, 0xC5})},
        // Past the chip's nine channels: operator offset 0x19, channel register 0xCA.
        RegisterCase{"Instrument10", [] { FmSetInstrument(10, kNumbered); },
                     InstrumentWrites({0x39, 0x3C, 0x59, 0x5C, 0x79, 0x7C, 0x99, 0x9C, 0xF9, 0xFC, 0xCA})},
        RegisterCase{"StartUpTouchesNothing", [] { FmStartUp(); }, {}}), testing::ByName());

TEST(FmReset, ClearsEveryRegisterAscendingThenEnablesWaveformsAndPercussion) {
  testing::TestPc t;
  // Leave something behind that the reset must clear.
  FmSetInstrument(0, kNumbered);
  FmNoteOn(0, 577, 4);
  // Counts the set-up writes so that they can be cut from the trace below, leaving the reset's
  // own.
  const std::size_t before = OplWrites(t.trace()).size();
  const machine::Nanos start = t.machine().now();
  FmReset();
  const machine::Nanos took = t.machine().now() - start;

  std::vector<RegWrite> writes = OplWrites(t.trace());
  writes.erase(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(before));
  std::vector<RegWrite> expected;
  // These are 245 writes; the two that follow make 247. Register 0x01 is cleared first and set
  // again afterwards, so the order decides its final value.
  for (int reg = 0x01; reg <= 0xF5; ++reg) expected.push_back({0, reg, 0});
  expected.push_back({0, 0x01, 0x20});
  expected.push_back({0, 0xBD, 0x20});
  EXPECT_EQ(writes, expected);

  // Also covers 0x00 and 0xF6 to 0xFF, which the reset doesn't write and which must still read 0.
  for (int reg = 0; reg < 256; ++reg) {
    const int want = reg == 0x01 || reg == 0xBD ? 0x20 : 0;
    EXPECT_EQ(t.machine().fm().reg(static_cast<std::uint8_t>(reg)), want) << "register " << reg;
  }
  // 247 writes of 43 bus cycles: about 10 ms, the scene's pace between notes.
  EXPECT_EQ(took, 247 * 43 * t.machine().costs().portAccess);
}

TEST(FmWrite, EachDataWriteIsStampedWhenItReachesTheChip) {
  testing::TestPc t;
  const machine::Nanos start = t.machine().now();
  FmNoteOn(1, 544, 4);
  const auto writes = OplWrites(t.trace());
  ASSERT_EQ(writes.size(), 2u);
  const machine::Nanos cycle = t.machine().costs().portAccess;
  // The data write follows the address write and six status reads.
  EXPECT_EQ(writes[0].time - start, 7 * cycle);
  // A stamp is taken before the data write's own cycle is counted. Between two stamps lie that
  // cycle, 35 status reads, the next address write and its six reads: 43.
  EXPECT_EQ(writes[1].time - writes[0].time, 43 * cycle);
}

TEST(SoundCardSettings, StartUpStoresTheCardDefaults) {
  // Every field starts at a value other than its default, so one that InitSoundCardSettings
  // skipped would fail below.
  SoundCard = SoundCardSettings{true, 1, 2, 3, 4, 5};
  InitSoundCardSettings();
  EXPECT_FALSE(SoundCard.Flag);
  EXPECT_EQ(SoundCard.ReadDataPort, 0x22A);
  EXPECT_EQ(SoundCard.WriteDataPort, 0x22C);
  EXPECT_EQ(SoundCard.ReadStatusPort, 0x22E);
  EXPECT_EQ(SoundCard.Irq, 5);
  EXPECT_EQ(SoundCard.DmaChannel, 1);
}

}  // namespace
}  // namespace amber
