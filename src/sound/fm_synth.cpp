/*
 * Every register change goes through FmWrite, which selects a register, writes its value and
 * spaces the two port writes with status reads. FmReset zeroes the registers and then sets the two
 * modes, so it has to run before instruments are loaded. Note and instrument calls wrap the
 * channel and add it, or the operator offset worked out from it, to a register base.
 */
#include "sound/fm_synth.h"

#include "platform/runtime/runtime.h"

namespace amber {

namespace {

constexpr std::uint16_t kAddressPort = 0x388;  // register number out, status in
constexpr std::uint16_t kDataPort = 0x389;
constexpr int kReadsAfterAddress = 6;
constexpr int kReadsAfterData = 35;
// Channel numbers wrap at 11, not at the chip's 9 channels.
constexpr std::uint8_t kChannelWrap = 11;

void PassTime(int statusReads) {
  for (int i = 0; i < statusReads; ++i) static_cast<void>(PortIn(kAddressPort));
}

// Operator registers run in groups of three channels, 8 apart: channel 4 gives 8 * 1 + 1 = 9, so
// its level registers are 0x49 and 0x4C.
std::uint8_t ModulatorOffset(std::uint8_t c) {
  return static_cast<std::uint8_t>(8 * (c / 3) + c % 3);
}

}  // namespace

void FmWrite(std::uint8_t reg, std::uint8_t value) {
  PortOut(kAddressPort, reg);
  PassTime(kReadsAfterAddress);
  PortOut(kDataPort, value);
  PassTime(kReadsAfterData);
}

void FmReset() {
  for (int reg = 0x01; reg <= 0xF5; ++reg) FmWrite(static_cast<std::uint8_t>(reg), 0);
  FmWrite(0x01, 0x20);  // enable the waveform-select registers
  FmWrite(0xBD, 0x20);  // percussion mode; depth bits and drum keys clear
}

void FmNoteOn(std::uint8_t channel, std::uint16_t fNumber, std::uint8_t block) {
  const std::uint8_t c = channel % kChannelWrap;
  FmWrite(static_cast<std::uint8_t>(0xA0 + c), static_cast<std::uint8_t>(fNumber & 0xFF));
  // Frequency bits 8-9, then the block from bit 2, then key-on: 0x2AE in block 4 gives 0x02 | 0x10
  // | 0x20 = 0x32.
  const unsigned keyOn = static_cast<unsigned>(fNumber >> 8) | (static_cast<unsigned>(block) << 2) | 0x20u;
  FmWrite(static_cast<std::uint8_t>(0xB0 + c), static_cast<std::uint8_t>(keyOn & 0xFF));
}

void FmNoteOff(std::uint8_t channel) {
  const std::uint8_t c = channel % kChannelWrap;
  FmWrite(static_cast<std::uint8_t>(0xB0 + c), 0);
}

void FmSetInstrument(std::uint8_t channel, const FmInstrument& instrument) {
  const std::uint8_t c = channel % kChannelWrap;
  const std::uint8_t m = ModulatorOffset(c);
  constexpr std::uint8_t kOperatorRegisters[10] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
  for (int i = 0; i < 10; ++i)
    FmWrite(static_cast<std::uint8_t>(kOperatorRegisters[i] + m), instrument.bytes[i]);
  FmWrite(static_cast<std::uint8_t>(0xC0 + c), instrument.bytes[kFeedbackConnection]);
}

void FmStartUp() {}

}  // namespace amber
