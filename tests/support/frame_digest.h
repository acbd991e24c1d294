#pragma once
// A front-end that keeps a short summary of every refresh (its mode, a hash
// of what it shows, how bright it is) instead of the frames themselves, for
// tests that follow what a long stretch of the run showed, picture by picture.
#include <cstdint>
#include <vector>

#include "platform/machine/frame.h"
#include "platform/machine/front_end.h"
#include "support/fnv_hash.h"

namespace amber::testing {

struct FrameSummary {
  machine::Nanos time = 0;
  int biosMode = 0;
  std::uint64_t hash = 0;   // of the colours shown, pixel by pixel
  double brightness = 0;    // mean luminance, 0..1
  double darkShare = 0;     // share of pixels darker than a tenth of full
};

inline FrameSummary Summarise(const machine::Frame& frame) {
  FrameSummary s;
  s.time = frame.time;
  s.biosMode = frame.biosMode;
  Fnv1a h;
  double sum = 0;
  std::size_t dark = 0;
  for (const std::uint8_t index : frame.pixels) {
    const machine::Rgb6 c = frame.palette[index];
    h.byte(c.r);
    h.byte(c.g);
    h.byte(c.b);
    const double y = (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 63.0;
    sum += y;
    if (y < 0.1) ++dark;
  }
  const double n = frame.pixels.empty() ? 1.0 : static_cast<double>(frame.pixels.size());
  s.hash = h.value();
  s.brightness = sum / n;
  s.darkShare = static_cast<double>(dark) / n;
  return s;
}

class FrameDigest : public machine::FrontEnd {
 public:
  bool wantsFrame(machine::Nanos) const override { return true; }
  void presentFrame(const machine::Frame& frame) override { frames.push_back(Summarise(frame)); }

  // Stretches of refreshes that showed the same picture, in order.
  struct Stretch {
    FrameSummary first;
    machine::Nanos until = 0;  // the time of the first refresh that showed something else
    std::size_t refreshes = 0;
  };
  std::vector<Stretch> stretches() const {
    std::vector<Stretch> out;
    for (const FrameSummary& f : frames) {
      if (!out.empty() && out.back().first.hash == f.hash && out.back().first.biosMode == f.biosMode) {
        ++out.back().refreshes;
        continue;
      }
      if (!out.empty()) out.back().until = f.time;
      out.push_back({f, f.time, 1});
    }
    if (!out.empty()) out.back().until = frames.back().time;
    return out;
  }

  std::vector<FrameSummary> frames;
};

}  // namespace amber::testing
