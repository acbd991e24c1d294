#pragma once
// A readable FM instrument description and its SBI encoding.
#include <array>
#include <cstdint>
#include <string>

namespace amber::tools {

struct OperatorPatch {
  int tremolo = 0, vibrato = 0, sustain = 0, keyScaleRate = 0, multiplier = 0;
  int keyScaleLevel = 0, outputLevel = 0;
  int attack = 0, decay = 0, sustainLevel = 0, release = 0;
  int waveform = 0;
};

struct InstrumentPatch {
  std::string name;
  OperatorPatch modulator, carrier;
  int feedback = 0;
  bool additive = false;
};

constexpr std::size_t kSbiSize = 52;  // "SBI\x1A", 32-byte name, 11 register bytes, 5 reserved

// Parses the description text; throws std::runtime_error naming the line on any fault.
InstrumentPatch ParsePatch(const std::string& text);
// The 52 bytes of the SBI file.
std::array<std::uint8_t, kSbiSize> EncodeSbi(const InstrumentPatch& patch);

}  // namespace amber::tools
