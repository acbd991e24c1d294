// The graphics library's primitives on a headless machine, each set against
// the memory-bandwidth floor: memset and memcpy of as many bytes as the call
// writes pixels, timed in the same run. The counters x_memset and x_memcpy say
// how many times slower than that floor the call is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/graph/graph.h"

namespace {

using Clock = std::chrono::steady_clock;

// A started 640x480 screen on a machine of its own.
struct Screen {
  amber::EmulatedPc pc;
  Screen() {
    std::int16_t driver = amber::Detect, mode = 0;
    amber::RegisterBGIdriver(amber::EgaVgaDriver());
    amber::RegisterBGIfont(amber::TriplexFontImage());
    amber::InitGraph(driver, mode, "");
  }
  std::size_t lit() {
    const auto& pixels = pc.machine().video().pixels();
    return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [](auto p) { return p != 0; }));
  }
};

// Seconds per operation of the fastest of several timed batches.
double FastestSecondsPerOp(const std::function<void()>& op) {
  constexpr int kBatch = 200;
  double best = 1e9;
  for (int round = 0; round < 15; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < kBatch; ++i) op();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / kBatch;
    best = std::min(best, seconds);
  }
  return best;
}

// Times the benchmark loop itself, so the floor can be set against it.
class LoopTimer {
 public:
  LoopTimer() : start_(Clock::now()) {}
  double secondsPerIteration(const benchmark::State& state) const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  }

 private:
  Clock::time_point start_;
};

// Adds the floor counters for a call that writes `bytes` pixels and took
// `secondsPerCall` in the loop just run.
void ReportAgainstFloor(benchmark::State& state, std::size_t bytes, double secondsPerCall) {
  bytes = std::max<std::size_t>(bytes, 1);
  std::vector<std::uint8_t> from(bytes, 7), to(bytes);
  const double memsetSeconds = FastestSecondsPerOp([&] {
    std::memset(to.data(), static_cast<int>(from[0]), bytes);
    benchmark::ClobberMemory();
  });
  const double memcpySeconds = FastestSecondsPerOp([&] {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  });
  state.counters["pixels"] = static_cast<double>(bytes);
  state.counters["x_memset"] = secondsPerCall / memsetSeconds;
  state.counters["x_memcpy"] = secondsPerCall / memcpySeconds;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Runs `draw` repeatedly; the floor is the pixels one call lights on a black screen.
void RunPrimitive(benchmark::State& state, const std::function<void()>& setUp, const std::function<void()>& draw) {
  Screen screen;
  setUp();
  draw();
  const std::size_t pixels = screen.lit();
  const LoopTimer timer;
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  ReportAgainstFloor(state, pixels, timer.secondsPerIteration(state));
}

void NoSetUp() {}

void BM_ClearDevice(benchmark::State& state) {
  Screen screen;
  const LoopTimer timer;
  for (auto _ : state) {
    amber::ClearDevice();
    benchmark::ClobberMemory();
  }
  ReportAgainstFloor(state, 640 * 480, timer.secondsPerIteration(state));
}
BENCHMARK(BM_ClearDevice);

void BM_LineDiagonal1px(benchmark::State& state) {
  RunPrimitive(state, NoSetUp, [] { amber::Line(0, 0, 639, 479); });
}
BENCHMARK(BM_LineDiagonal1px);

void BM_LineDiagonal3px(benchmark::State& state) {
  RunPrimitive(
      state, [] { amber::SetLineStyle(amber::SolidLn, 0, amber::ThickWidth); },
      [] { amber::Line(0, 0, 639, 479); });
}
BENCHMARK(BM_LineDiagonal3px);

void BM_LineHorizontal3px(benchmark::State& state) {
  RunPrimitive(
      state, [] { amber::SetLineStyle(amber::SolidLn, 0, amber::ThickWidth); },
      [] { amber::Line(0, 240, 639, 240); });
}
BENCHMARK(BM_LineHorizontal3px);

void BM_LineFarOffScreen(benchmark::State& state) {
  RunPrimitive(state, NoSetUp, [] { amber::Line(-32768, -32768, 32767, -1); });
}
BENCHMARK(BM_LineFarOffScreen);

void BM_FillPolyModemTop(benchmark::State& state) {
  static const amber::PointType top[] = {{100, 360}, {380, 200}, {620, 200}, {380, 360}};
  RunPrimitive(
      state, [] { amber::SetFillStyle(amber::SolidFill, 7); }, [] { amber::FillPoly(4, top); });
}
BENCHMARK(BM_FillPolyModemTop);

void BM_BarFullWidth(benchmark::State& state) {
  RunPrimitive(
      state, [] { amber::SetFillStyle(amber::SolidFill, 2); }, [] { amber::Bar(0, 100, 639, 120); });
}
BENCHMARK(BM_BarFullWidth);

void BM_CircleThick(benchmark::State& state) {
  RunPrimitive(
      state, [] { amber::SetLineStyle(amber::SolidLn, 0, amber::ThickWidth); },
      [] { amber::Circle(155, 155, 86); });
}
BENCHMARK(BM_CircleThick);

void BM_TriplexOutTextSize10(benchmark::State& state) {
  RunPrimitive(
      state, [] { amber::SetTextStyle(amber::TriplexFont, amber::HorizDir, 10); },
      [] { amber::OutTextXY(96, 100, "Kalvex"); });
}
BENCHMARK(BM_TriplexOutTextSize10);

void BM_BitmapOutTextSize4(benchmark::State& state) {
  RunPrimitive(
      state, [] { amber::SetTextStyle(amber::DefaultFont, amber::HorizDir, 4); },
      [] { amber::OutTextXY(0, 400, "NoteWeaver Pro"); });
}
BENCHMARK(BM_BitmapOutTextSize4);

void BM_PutPixel(benchmark::State& state) {
  Screen screen;
  std::int16_t x = 0;
  const LoopTimer timer;
  for (auto _ : state) {
    amber::PutPixel(x, 240, 15);
    x = static_cast<std::int16_t>((x + 7) % 640);
  }
  ReportAgainstFloor(state, 1, timer.secondsPerIteration(state));
}
BENCHMARK(BM_PutPixel);

}  // namespace
