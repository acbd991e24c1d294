/*
 * Starts an emulated PC for a test and measures what ran on it. Construction readies the trace,
 * the runtime and the graphics state; startGraphics then enters graphics mode through the global
 * graph calls. The queries walk the in-memory trace or the video surface afresh each time, so they
 * reflect the moment of the call.
 */
#include "support/test_pc.h"

#include <stdexcept>

#include "platform/graph/graph.h"
#include "platform/graph/graphics_library.h"
#include "platform/runtime/runtime_state.h"

namespace amber::testing {

TestPc::TestPc(machine::MachineConfig config) : pc_(config) {
  pc_.machine().trace().keepInMemory(true);
  pc_.runtime().setEchoToStdout(false);
  pc_.runtime().startUp();
  pc_.graphics().Reset();
}

void TestPc::startGraphics() {
  std::int16_t driver = Detect;
  std::int16_t mode = 0;
  // Driver and font are registered before InitGraph, which can then use the linked-in copies.
  RegisterBGIdriver(EgaVgaDriver());
  RegisterBGIfont(TriplexFontImage());
  InitGraph(driver, mode, "");
  // Reading GraphResult resets the stored error, so one read serves both the test and the message.
  const std::int16_t result = GraphResult();
  if (result != grOk) throw std::runtime_error("graphics start-up failed: " + GraphErrorMsg(result));
}

std::int64_t TestPc::totalDelayMs() const {
  std::int64_t total = 0;
  for (const machine::TraceEvent& e : const_cast<EmulatedPc&>(pc_).machine().trace().events())
    if (e.ev == "delay") total += e.integer("ms");
  return total;
}

std::vector<std::string> TestPc::consoleLines() const {
  std::vector<std::string> lines;
  for (const machine::TraceEvent& e : const_cast<EmulatedPc&>(pc_).machine().trace().events())
    if (e.ev == "console") lines.push_back(e.text("text"));
  return lines;
}

std::size_t TestPc::countPixels(std::uint8_t colour) const {
  const machine::VideoAdapter& v = const_cast<EmulatedPc&>(pc_).machine().video();
  std::size_t n = 0;
  for (int y = 0; y < v.surfaceHeight(); ++y)
    for (int x = 0; x < v.surfaceWidth(); ++x)
      if (v.readPixel(x, y) == colour) ++n;
  return n;
}

std::size_t TestPc::countLit(int x0, int y0, int x1, int y1) const {
  const machine::VideoAdapter& v = const_cast<EmulatedPc&>(pc_).machine().video();
  std::size_t n = 0;
  // Clipping to the surface: on a 640-wide screen, x from -5 to 700 scans 0 to 639; a box wholly
  // outside counts 0.
  for (int y = std::max(y0, 0); y <= std::min(y1, v.surfaceHeight() - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, v.surfaceWidth() - 1); ++x)
      if (v.readPixel(x, y) != 0) ++n;
  return n;
}

}  // namespace amber::testing
