#pragma once
// The synthesis cores behind the FM chip: each takes register writes and makes
// mono samples at the chip's rate, one call per stretch between two writes.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace amber::machine {

class OplCore {
 public:
  virtual ~OplCore() = default;
  virtual void write(std::uint8_t reg, std::uint8_t value) = 0;
  virtual void generate(std::int16_t* out, std::size_t count) = 0;

  // True when the core can show, from its own state, that every sample it
  // makes from now until the next write is the level of its last one: no
  // operator whose envelope or phase still moves, none whose sound follows the
  // tremolo or the noise. Asked after generate() or hold(), never in between
  // a write and the next sample.
  virtual bool settled() const = 0;

  // Makes `count` samples of that level without computing them one by one.
  // The counters that run on their own all the same (the envelope clock, the
  // tremolo and vibrato positions, the noise generator) are advanced by
  // `count`, so the core stands exactly where generate(count) would have left
  // it and the next note starts as it would have (what it would have drawn
  // from a shared source it owes, and draws before it next runs). Only while
  // settled().
  virtual void hold(std::int16_t* out, std::size_t count) = 0;
};

// Nuked OPL3 (accurate) and MAME's YM3812 (faster), both as AdPlug ships them.
std::unique_ptr<OplCore> MakeNukedCore();
std::unique_ptr<OplCore> MakeMameCore();

}  // namespace amber::machine
