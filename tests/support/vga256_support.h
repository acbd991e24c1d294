#pragma once
// Helpers for the 256-colour scene tests: a front-end that keeps the DAC of
// every refresh (and only the newest picture of each mode), and the program
// start state of the scenes' program-level variables.
#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/program_state.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/video_adapter.h"
#include "platform/machine/video_mode.h"
#include "scenes/vga256/plasma_scene.h"
#include "scenes/vga256/vga256.h"
#include "support/fnv_hash.h"

namespace amber::testing {

class RefreshLog : public machine::FrontEnd {
 public:
  struct Refresh {
    machine::Nanos time = 0;
    int biosMode = 0;
    machine::Palette palette{};
    std::uint64_t pictureHash = 0;  // of the colour indices shown
    std::size_t dacChanges = 0;     // made while the beam drew it: a torn rotation
  };

  bool wantsFrame(machine::Nanos) const override { return true; }
  void presentFrame(const machine::Frame& frame) override {
    Fnv1a hash;
    hash.bytes(frame.pixels.data(), frame.pixels.size());
    refreshes.push_back({frame.time, frame.biosMode, frame.palette, hash.value(), frame.dacChanges.size()});
    if (frame.biosMode == machine::kMode320x200x256)
      last256 = frame;
    else if (frame.biosMode == machine::kMode640x480x16)
      last16 = frame;
  }

  std::vector<Refresh> refreshes;
  machine::Frame last16;   // the newest 640x480x16 refresh
  machine::Frame last256;  // the newest 320x200x256 refresh
};

// The 320x200 colour indices in video memory, row after row.
inline std::vector<std::uint8_t> Mode13hPicture(const machine::VideoAdapter& video) {
  std::vector<std::uint8_t> picture;
  picture.reserve(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) picture.push_back(video.readPixel(x, y));
  return picture;
}

// The scenes' program-level variables as the program starts: all zero.
inline void ResetVga256ProgramState() { ResetProgramState(); }

// Time of one mode-13h refresh.
inline machine::Nanos Mode13hRefreshPeriod() {
  return static_cast<machine::Nanos>(
      std::llround(1e9 / machine::ModeInfoFor(machine::kMode320x200x256).refreshHz));
}

// Entry i (1..192) of a table rotated by `places` holds entry i + places of
// the original, counted cyclically within 1..192.
inline std::size_t RotatedSource(std::size_t i, std::size_t places) { return (i - 1 + places) % 192 + 1; }

}  // namespace amber::testing
