#pragma once
// The Sound Blaster card settings the program keeps: filled with fixed defaults
// at start-up, not read by anything afterwards.
#include <cstdint>

namespace amber {

struct SoundCardSettings {
  bool Flag;
  std::uint16_t ReadDataPort;
  std::uint16_t WriteDataPort;
  std::uint16_t ReadStatusPort;
  std::uint8_t Irq;
  std::uint8_t DmaChannel;
};

// The one instance (zero until start-up fills it).
extern SoundCardSettings SoundCard;

void InitSoundCardSettings();

}  // namespace amber
