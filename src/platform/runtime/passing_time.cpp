/*
 * Moves virtual time on in strides of at most one refresh, testing for an end before each.
 */
#include "platform/runtime/passing_time.h"

#include <algorithm>

namespace amber::runtime {

PassEnd PassVirtualTime(machine::Machine& m, const PassUntil& until) {
  for (;;) {
    if (m.endRequested()) return PassEnd::Stop;
    if (until.key && m.keyboard().waiting()) return PassEnd::KeyWaiting;
    if (until.breakKey && m.breakPending()) return PassEnd::Break;
    if (until.condition && until.condition()) return PassEnd::Condition;
    // Tested last, so a key awaited and present at the end moment gives KeyWaiting.
    if (m.now() >= until.end) return PassEnd::TimeUp;
    m.advance(std::min(until.end, m.nextRefreshTime()) - m.now());
  }
}

}  // namespace amber::runtime
