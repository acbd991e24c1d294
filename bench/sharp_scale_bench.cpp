// The window's scaling of a whole picture, as at every refresh of the plasma
// or the noise field (each a new palette, so every pixel is drawn again):
// the rows scaled across from the picture at the mode's own size, then every
// output row into a window-sized buffer, as the surface presenter does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/host/common/sharp_scale.h"

namespace {

void WholePicture(benchmark::State& state) {
  const int modeWidth = static_cast<int>(state.range(0)), modeHeight = static_cast<int>(state.range(1));
  const int windowWidth = static_cast<int>(state.range(2)), windowHeight = static_cast<int>(state.range(3));
  amber::host::SharpScaler scaler;
  scaler.layOut(amber::host::LayOutPicture(windowWidth, windowHeight, modeWidth, modeHeight, false));
  const amber::host::ScaledRect rect = scaler.layout().rect;
  std::uint32_t seed = 1;
  for (int y = 0; y < modeHeight; ++y)
    for (int x = 0; x < modeWidth; ++x) scaler.canvasRow(y)[x] = (seed = seed * 1664525u + 1013904223u) >> 8;
  std::vector<std::uint32_t> window(static_cast<std::size_t>(windowWidth) * static_cast<std::size_t>(windowHeight));
  for (auto _ : state) {
    int first = 0, last = 0;
    for (int y = 0; y < modeHeight; ++y) scaler.rowChanged(y, 0, modeWidth - 1, &first, &last);
    for (int y = 0; y < rect.height; ++y)
      scaler.outputRow(
          y, 0, rect.width - 1,
          window.data() + static_cast<std::size_t>(rect.y + y) * static_cast<std::size_t>(windowWidth) + rect.x);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * rect.width * rect.height);
}

BENCHMARK(WholePicture)
    ->Args({320, 200, 1280, 960})
    ->Args({320, 200, 1366, 768})
    ->Args({720, 400, 1280, 960})
    ->Args({720, 400, 640, 480})
    ->Args({640, 480, 1280, 960})
    ->Args({640, 480, 1366, 768})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
