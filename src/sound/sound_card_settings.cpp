#include "sound/sound_card_settings.h"

namespace amber {

SoundCardSettings SoundCard{};

void InitSoundCardSettings() {
  // The digital sound processor of a card at base 0x220: read data, write
  // command/data, read-buffer status.
  SoundCard.Flag = false;
  SoundCard.ReadDataPort = 0x22A;
  SoundCard.WriteDataPort = 0x22C;
  SoundCard.ReadStatusPort = 0x22E;
  SoundCard.Irq = 5;
  SoundCard.DmaChannel = 1;
}

}  // namespace amber
