#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/frame.h"

namespace amber::machine {

class Machine;

// What watches the machine: a window, a headless recorder or nothing at all.
// The machine calls it at every refresh boundary of virtual time.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Whether the frame to be handed over at virtual time t is wanted. Asked
  // when its refresh period begins (only then does the beam scan it) and
  // again at the handover.
  virtual bool wantsFrame(Nanos /*t*/) const { return false; }
  virtual void presentFrame(const Frame& /*frame*/) {}
  // Whether the machine should synthesise sound at all.
  virtual bool wantsAudio() const { return false; }
  // Mono samples at OplChip::kSampleRate, contiguous from the start of the run.
  virtual void audio(const std::int16_t* /*samples*/, std::size_t /*count*/) {}
  // Virtual time has reached t at a refresh boundary: pace, poll input. May call
  // machine.requestBreak() or machine.requestTermination(). Called while the
  // machine is not presenting too (see Machine::presenting()), when nothing
  // may be shown or paced.
  virtual void reached(Machine& /*machine*/, Nanos /*t*/) {}
  // The program waits for a key and the buffer is empty. Returns whether a
  // key can still come from this front-end (false: it supplies no input, or
  // its input is closed); keys typed meanwhile go into the buffer.
  virtual bool awaitInput(Machine& /*machine*/) { return false; }
  // Whether this front-end shows the machine as it runs, on the host's own
  // screen and at the wall clock's pace (a window). While a program that the
  // demo runs has the floor, virtual time then follows the wall clock, and
  // the program may use the host's display; otherwise virtual time passes
  // only as the program asks for it and the program gets no display.
  virtual bool pacedToWallClock() const { return false; }
  // A new run of the same program is about to be watched by this front-end
  // (the player sought, jumped or replayed): its virtual time starts again
  // from where the new run is shown. What the front-end shows stays up until
  // the new run's first refresh replaces it.
  virtual void runBegins(Machine& /*machine*/) {}
  // The run is over (normally or not): flush what is buffered.
  virtual void finish(Machine& /*machine*/) {}
  // What went wrong with this front-end's outputs, one message each, naming
  // the file and the reason. The run goes on regardless; the program asks
  // once, after opening its outputs and at the end.
  virtual void collectErrors(std::vector<std::string>& /*into*/) const {}
};

}  // namespace amber::machine
