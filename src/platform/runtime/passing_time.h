#pragma once
// Letting virtual time pass refresh by refresh until an end: its time, a
// key, the break key, a stop, or a condition of the caller's. In a window
// each refresh comes at its wall-clock moment and brings the keys typed
// meanwhile; headless they come at once.
#include <cstdint>
#include <functional>

#include "platform/machine/machine.h"

namespace amber::runtime {

enum class PassEnd {
  TimeUp,      // the end's time came
  KeyWaiting,  // a key is in the buffer (it stays there)
  Break,       // the break key is pending (it stays pending)
  Stop,        // the host asked the run to end (a stop, or the run given up)
  Condition,   // the caller's condition held
};

struct PassUntil {
  machine::Nanos end = 0;                 // a moment of virtual time
  bool key = false;                       // a waiting key ends it
  bool breakKey = false;                  // the break key ends it
  std::function<bool()> condition = {};   // looked at before each refresh
};

// Looks at what may end the stretch before each refresh, in the order of
// PassEnd, and otherwise lets time pass to the next refresh or the end,
// whichever comes first. Nothing passes when an end holds already.
PassEnd PassVirtualTime(machine::Machine& machine, const PassUntil& until);

// A moment that never comes: pass until one of the other ends.
inline constexpr machine::Nanos kNoEnd = INT64_MAX / 2;

}  // namespace amber::runtime
