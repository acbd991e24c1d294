#pragma once
#include <vector>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::testing {

// A front-end that keeps every refresh frame (or only the refreshes inside a
// window of virtual time) and every audio sample the machine hands over.
class FrameRecorder : public machine::FrontEnd {
 public:
  explicit FrameRecorder(bool keepAudio = false, machine::Nanos from = 0,
                         machine::Nanos to = INT64_MAX)
      : keepAudio_(keepAudio), from_(from), to_(to) {}

  bool wantsFrame(machine::Nanos t) const override { return t >= from_ && t <= to_; }
  void presentFrame(const machine::Frame& frame) override { frames.push_back(frame); }
  bool wantsAudio() const override { return keepAudio_; }
  void audio(const std::int16_t* s, std::size_t n) override { samples.insert(samples.end(), s, s + n); }

  std::vector<machine::Frame> frames;
  std::vector<std::int16_t> samples;

 private:
  bool keepAudio_;
  machine::Nanos from_, to_;
};

}  // namespace amber::testing
