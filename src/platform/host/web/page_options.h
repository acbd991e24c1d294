#pragma once
// The web page's options, from its address: the command line's, where they
// make sense in a browser.
//
//   ?seed=N          fix the machine's time of day (seconds after midnight)
//   ?from=STEP       start showing at this step (name or number)
//   ?to=STEP         end the run right after this step
//   ?core=nuked|mame the FM chip's emulator
//   ?sound=0         play in silence (timing unchanged)
//   ?autostart=1     start without the start button (read by the page itself)
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/opl_chip.h"
#include "platform/runtime/runtime.h"

namespace amber::host {

struct PageOptions {
  std::optional<long long> seed;
  int firstStep = 1;
  int lastStep = 1;  // the last step of the program unless ?to= says otherwise
  machine::OplChip::Core core = machine::OplChip::Core::Nuked;
  bool sound = true;
  bool autostart = false;
};

// Reads a query string ("?seed=7&to=5", the leading '?' optional) against the
// program's steps. A wrong value leaves its option as it was and adds a line
// to `problems` saying what was wrong; a name the page does not know is a
// problem too.
PageOptions ReadPageOptions(std::string_view query, std::span<const ProgramStep> steps,
                            std::vector<std::string>& problems);

}  // namespace amber::host
