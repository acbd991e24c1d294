#pragma once
#include "platform/machine/machine.h"

namespace amber::host {

// SIGINT, SIGTERM and SIGHUP (the terminal gone) become the stop request of
// the machine being watched: the run ends at the next refresh through the
// program's exit path (code 255), as when the window is closed. A closed
// standard output (amber-horizon | head) no longer ends the process: the
// console's echo just stops reaching it.
//
// The handlers are installed with the first StopSignals and stay for the rest
// of the process, so that a signal that comes late (while the files are
// finished, or as the process returns) is counted, never the default's death
// with 130 or 143. A player's runs come and go (each seek is a new machine):
// watch() moves the request to the next one, and a stop that came between two
// runs is passed on to the next as soon as it is watched (once: the run after
// that one starts clean).
class StopSignals {
 public:
  StopSignals();
  explicit StopSignals(machine::Machine& machine) : StopSignals() { watch(&machine); }
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The machine a stop signal stops (nothing: none is running).
  void watch(machine::Machine* machine);
  // Stop signals received since the first StopSignals was made.
  static int received();
};

}  // namespace amber::host
