#pragma once
#include <cstdint>
#include <vector>

namespace amber::host {

// Stretches or squeezes a mono stream by a small, changing factor with linear
// interpolation, seamlessly from one chunk to the next: how the chip's sound
// is matched to an audio device whose clock runs a little off the wall clock.
class RateMatcher {
 public:
  // Appends to out about count * speed samples made from in[0..count).
  // speed 1 passes the samples through unchanged.
  void process(const std::int16_t* in, std::size_t count, double speed, std::vector<std::int16_t>& out);
  void reset();

 private:
  double phase_ = 0;     // where the next output sample lies, in input samples from the chunk's start
  double previous_ = 0;  // the last input sample of the chunk before (index -1)
};

}  // namespace amber::host
