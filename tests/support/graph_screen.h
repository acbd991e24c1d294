#pragma once
// A started 640x480 graphics screen for the graphics library's tests, with
// helpers to read back what the library drew and how long it took.
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/graph/graph.h"
#include "platform/graph/graphics_library.h"
#include "support/test_pc.h"

namespace amber::testing {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y)

class GraphScreen {
 public:
  explicit GraphScreen(machine::MachineConfig config = {}) : pc_(config) { pc_.startGraphics(); }

  TestPc& pc() { return pc_; }
  machine::Machine& machine() { return pc_.machine(); }
  graph::GraphicsLibrary& library() { return pc_.pc().graphics(); }

  std::uint8_t at(int x, int y) { return pc_.video().readPixel(x, y); }
  std::vector<std::uint8_t> snapshot() { return pc_.video().pixels(); }

  // The positions of the surface holding a non-zero colour (or exactly `colour`).
  PixelSet lit() { return collect([](std::uint8_t c) { return c != 0; }); }
  PixelSet litIn(std::uint8_t colour) {
    return collect([colour](std::uint8_t c) { return c == colour; });
  }

  // The virtual time one call takes.
  machine::Nanos timeOf(const std::function<void()>& call) {
    const machine::Nanos before = machine().now();
    call();
    return machine().now() - before;
  }

 private:
  PixelSet collect(const std::function<bool(std::uint8_t)>& keep) {
    PixelSet out;
    const machine::VideoAdapter& v = pc_.video();
    for (int y = 0; y < v.surfaceHeight(); ++y)
      for (int x = 0; x < v.surfaceWidth(); ++x)
        if (keep(v.readPixel(x, y))) out.insert({x, y});
    return out;
  }

  TestPc pc_;
};

}  // namespace amber::testing
