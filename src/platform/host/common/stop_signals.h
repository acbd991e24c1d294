#pragma once
#include <csignal>

#include "platform/machine/machine.h"

namespace amber::host {

// For its lifetime, SIGINT, SIGTERM and SIGHUP (the terminal gone) become the
// machine's stop request: the run ends at the next refresh through the
// program's exit path (code 255), as when the window is closed, and its
// outputs are thrown away rather than left half-written. A closed standard
// output (amber-horizon | head) no longer ends the process: the console's
// echo just stops reaching it. The signals' earlier handling comes back when
// it ends.
class StopSignals {
 public:
  explicit StopSignals(machine::Machine& machine);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct sigaction previousInt_{};
  struct sigaction previousTerm_{};
  struct sigaction previousHup_{};
  struct sigaction previousPipe_{};
};

}  // namespace amber::host
