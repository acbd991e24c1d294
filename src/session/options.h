#pragma once
// Everything a run can be asked, from the command line or a page's address.
#include <optional>
#include <string>

#include "platform/host/common/output_request.h"
#include "platform/machine/clock.h"
#include "platform/machine/opl_chip.h"

namespace amber::session {

// Where a stretch of the run starts or ends: at a step of the program (by its
// number, 1-based) or at a moment of virtual time.
struct RunPoint {
  int step = 0;                       // 0: not a step
  std::optional<machine::Nanos> time;  // set: a moment

  bool isTime() const { return time.has_value(); }
};

struct Options {
  bool headless = false;
  // Fixes the machine's time of day (seconds after midnight); without it a
  // run takes the host's, once, in whole seconds.
  std::optional<long long> seed;
  host::OutputRequest outputs;
  double speed = 1.0;
  // The stretch shown: from the start of `from` (a step, or a moment) to the
  // end of `to` (a step, or a moment). Unset: the whole program.
  RunPoint from;
  RunPoint to;
  int scale = 0;
  bool fullscreen = false;
  bool integerScale = false;
  bool sound = true;
  machine::OplChip::Core oplCore = machine::OplChip::Core::Nuked;
  bool quiet = false;
  // The page starts without its start button (read by the page itself).
  bool autostart = false;
};

}  // namespace amber::session
