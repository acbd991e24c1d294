// The one way virtual time passes until an end: its time, a key, the break
// key, a stop or a condition, each looked at before every refresh.
#include <gtest/gtest.h>

#include "platform/runtime/passing_time.h"
#include "support/case_names.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using machine::kNanosPerMilli;
using machine::Nanos;
using runtime::PassEnd;

// Runs PassVirtualTime once for each table row, over at most 1000 ms of virtual time, and checks
// which end it reports and how much time went by. The Happenings front end pushes the key or
// requests the break or stop once the clock reaches the row's moment, while the condition reads
// the clock itself. Moments in the table count from the start and become absolute times before the
// pass begins.
struct PassCase {
  const char* name;
  bool untilKey, untilBreak;
  Nanos keyAt, breakAt, stopAt, conditionAt;  // after the start (-1: never)
  PassEnd end;
  Nanos endsAt;  // after the start, within one refresh
};

constexpr Nanos kEnd = 1000 * kNanosPerMilli;
constexpr Nanos kNever = -1;

// No row has more than one event, so the order of precedence between ends that hold together is
// not tested. An event not asked for must change nothing: a key at 300 ms with untilKey false
// still gives TimeUp at 1000 ms.
const PassCase kPasses[] = {
    {"TimeUp", true, true, kNever, kNever, kNever, kNever, PassEnd::TimeUp, kEnd},
    {"AKey", true, true, 300 * kNanosPerMilli, kNever, kNever, kNever, PassEnd::KeyWaiting, 300 * kNanosPerMilli},
    {"AKeyNotAskedFor", false, true, 300 * kNanosPerMilli, kNever, kNever, kNever, PassEnd::TimeUp, kEnd},
    {"TheBreakKey", true, true, kNever, 200 * kNanosPerMilli, kNever, kNever, PassEnd::Break, 200 * kNanosPerMilli},
    {"TheBreakKeyNotAskedFor", true, false, kNever, 200 * kNanosPerMilli, kNever, kNever, PassEnd::TimeUp, kEnd},
    {"AStop", false, false, kNever, kNever, 400 * kNanosPerMilli, kNever, PassEnd::Stop, 400 * kNanosPerMilli},
    {"TheCallersCondition", false, false, kNever, kNever, kNever, 600 * kNanosPerMilli, PassEnd::Condition,
     600 * kNanosPerMilli},
    {"AKeyAlreadyWaitingPassesNothing", true, false, 0, kNever, kNever, kNever, PassEnd::KeyWaiting, 0},
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

// Does at chosen moments what a person or the host would.
class Happenings : public machine::FrontEnd {
 public:
  // Absolute virtual times here, unlike the table's. Each goes back to kNever once acted on, so
  // its event happens once and not again at every later call.
  Nanos keyAt = kNever, breakAt = kNever, stopAt = kNever;
  void reached(machine::Machine& m, Nanos t) override {
    // At or after, since the clock may step past the exact moment.
    if (keyAt >= 0 && t >= keyAt) {
      m.keyboard().push({0x1C, '\r'});
      keyAt = kNever;
    }
    if (breakAt >= 0 && t >= breakAt) {
      m.requestBreak();
      breakAt = kNever;
    }
    if (stopAt >= 0 && t >= stopAt) {
      m.requestAbandon();
      stopAt = kNever;
    }
  }
};

class PassingTime : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassingTime, EndsAtTheFirstEndThatHolds) {
  const PassCase& c = GetParam();
  testing::TestPc pc;
  machine::Machine& m = pc.machine();
  m.beginShutdown();  // a stop ends the pass, not the test
  const Nanos start = m.now();
  if (c.keyAt == 0) m.keyboard().push({0x39, ' '});
  Happenings h;
  // Zero maps to kNever as well: the key for that row was pushed above, before the pass, and must
  // not be pushed twice.
  const auto at = [start](Nanos after) { return after > 0 ? start + after : kNever; };
  h.keyAt = at(c.keyAt);
  h.breakAt = at(c.breakAt);
  h.stopAt = at(c.stopAt);
  m.setFrontEnd(&h);
  const PassEnd end = runtime::PassVirtualTime(
      m, {.end = start + kEnd, .key = c.untilKey, .breakKey = c.untilBreak, .condition = [&] {
            // Without the test for -1, a row with no condition would compare against start - 1 and
            // end at once.
            return c.conditionAt >= 0 && m.now() >= start + c.conditionAt;
          }});
  // The machine outlives h, so it must not keep the pointer.
  m.setFrontEnd(nullptr);

  EXPECT_EQ(end, c.end);
  const Nanos took = m.now() - start;
  EXPECT_GE(took, c.endsAt);
  // Allows one refresh of 449 scan lines plus 1 ms. At 70 Hz that is about 15.3 ms, so a key at
  // 300 ms must end the pass from 300 to just over 315 ms after the start.
  EXPECT_LT(took, c.endsAt + m.scanLineNanos() * 449 + kNanosPerMilli);
  if (c.end == PassEnd::KeyWaiting) {
    EXPECT_TRUE(m.keyboard().waiting()) << "the key stays";
  }
  if (c.end == PassEnd::Break) {
    EXPECT_TRUE(m.breakPending()) << "the break stays pending";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PassingTime, ::testing::ValuesIn(kPasses), testing::ByName());

}  // namespace
}  // namespace amber
