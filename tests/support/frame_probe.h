#pragma once
// A front-end that hands every refresh frame to a callback as it comes and
// keeps nothing itself, for tests that look at many refreshes of a long scene.
#include <functional>
#include <utility>

#include "platform/machine/frame.h"
#include "platform/machine/front_end.h"

namespace amber::testing {

class FrameProbe : public machine::FrontEnd {
 public:
  explicit FrameProbe(std::function<void(const machine::Frame&)> onFrame) : onFrame_(std::move(onFrame)) {}

  bool wantsFrame(machine::Nanos) const override { return true; }
  void presentFrame(const machine::Frame& frame) override { onFrame_(frame); }

 private:
  std::function<void(const machine::Frame&)> onFrame_;
};

}  // namespace amber::testing
