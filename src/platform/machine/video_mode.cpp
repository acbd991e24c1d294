#include "platform/machine/video_mode.h"

namespace amber::machine {
namespace {

// 720x400 text and 320x200 graphics share the 449-line, 70 Hz timing (text
// on the faster dot clock of its 9-dot cells; 320x200 scans every row twice);
// 640x480 runs at the 59.94 Hz of its 525-line frame.
constexpr ModeInfo kText{kModeText80x25, false, kTextColumns * kCellWidth, kTextRows * kCellHeight, 70.087,
                         28.322e6, 900, 449, 400, 1};
constexpr ModeInfo kVga16{kMode640x480x16, true, 640, 480, 59.940, 25.175e6, 800, 525, 480, 1};
constexpr ModeInfo kVga256{kMode320x200x256, true, 320, 200, 70.086, 25.175e6, 800, 449, 400, 2};

}  // namespace

const ModeInfo& ModeInfoFor(int biosMode) {
  switch (biosMode) {
    case kMode640x480x16: return kVga16;
    case kMode320x200x256: return kVga256;
    default: return kText;
  }
}

}  // namespace amber::machine
