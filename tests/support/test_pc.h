#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/machine/machine.h"

namespace amber::testing {

// A headless emulated PC for one test: installed as the current PC, with the
// trace kept in memory. `startGraphics()` brings up 640x480x16 the way the
// program's graphics start-up does (detection, linked-in driver).
class TestPc {
 public:
  explicit TestPc(machine::MachineConfig config = {});

  EmulatedPc& pc() { return pc_; }
  const EmulatedPc& pc() const { return pc_; }
  machine::Machine& machine() { return pc_.machine(); }
  machine::VideoAdapter& video() { return pc_.machine().video(); }
  machine::Trace& trace() { return pc_.machine().trace(); }

  void startGraphics();

  // Total of all Delay waits recorded so far, in ms.
  std::int64_t totalDelayMs() const;
  // The text of every console line, in order.
  std::vector<std::string> consoleLines() const;
  // Count of pixels of the active graphics surface holding `colour`.
  std::size_t countPixels(std::uint8_t colour) const;
  // Count of non-zero pixels in [x0,x1]x[y0,y1] (inclusive, clipped).
  std::size_t countLit(int x0, int y0, int x1, int y1) const;

 private:
  EmulatedPc pc_;
};

}  // namespace amber::testing
