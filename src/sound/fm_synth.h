#pragma once
// The OPL2 FM driver: register writes through ports 0x388/0x389, chip reset,
// instrument set-up and note keying. The driver keeps no state of its own;
// everything it sets lives in the chip's registers.
#include <cstdint>

namespace amber {

// The 11 register bytes of one two-operator channel, in the order they are
// copied into the chip (and stored in an SBI file). Modulator = the channel's
// first operator, carrier = its second.
struct FmInstrument {
  std::uint8_t bytes[11];
};

// Positions of the bytes in FmInstrument::bytes.
enum FmInstrumentByte : int {
  kModulatorCharacter = 0,   // 0x20: tremolo, vibrato, sustain, key-scale rate, multiplier
  kCarrierCharacter = 1,
  kModulatorLevel = 2,       // 0x40: key-scale level, output level
  kCarrierLevel = 3,
  kModulatorAttackDecay = 4, // 0x60: attack rate, decay rate
  kCarrierAttackDecay = 5,
  kModulatorSustainRelease = 6,  // 0x80: sustain level, release rate
  kCarrierSustainRelease = 7,
  kModulatorWaveform = 8,    // 0xE0: waveform select
  kCarrierWaveform = 9,
  kFeedbackConnection = 10,  // 0xC0 + channel
};

void FmWrite(std::uint8_t reg, std::uint8_t value);
void FmReset();
void FmNoteOn(std::uint8_t channel, std::uint16_t fNumber, std::uint8_t block);
void FmNoteOff(std::uint8_t channel);
void FmSetInstrument(std::uint8_t channel, const FmInstrument& instrument);
void FmStartUp();

}  // namespace amber
