#pragma once
// The card's output is AC-coupled: a first-order high-pass at a few hertz takes
// away the constant level a frozen operator leaves, as the coupling capacitor did.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/machine/opl_chip.h"

namespace amber::machine {

class DcBlocker {
 public:
  void process(std::int16_t* samples, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
      if (steady_ && samples[i] == x1_) {
        // The filter has come to rest on this input: the same output until it changes.
        const std::int16_t level = samples[i];
        for (; i < count && samples[i] == level; ++i) samples[i] = steadyOut_;
        continue;
      }
      const double x = samples[i];
      const double y = x - x1_ + kPole * y_;
      steady_ = x == x1_ && y == y_;  // the same input again gives this same y
      x1_ = x;
      y_ = y;
      samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(y_), -32768L, 32767L));
      steadyOut_ = samples[i];
      ++i;
    }
  }

 private:
  static constexpr double kCornerHz = 5.0;
  static constexpr double kPole = 1.0 - 2.0 * 3.14159265358979323846 * kCornerHz / OplChip::kSampleRate;
  double x1_ = 0;
  double y_ = 0;
  bool steady_ = false;
  std::int16_t steadyOut_ = 0;
};

}  // namespace amber::machine
