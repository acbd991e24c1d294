// The whole demo on a headless machine, as fast as the host allows, watched
// by a front-end that wants every refresh (each one scanned out by the beam
// and handed over, as to a window or a recorder) or by one that wants none
// (a plain headless run). Run it from the build's run directory, where the
// demo finds its files, with COMSPEC unset so that the interlude starts no
// viewer:
//
//   cd build/run && env -u COMSPEC ../bench/watched_run_bench --benchmark_filter=EveryRefresh
//
// Each benchmark is one whole run, and a process makes only one: the
// program's variables start at zero once, as on the real machine, so pick
// one with --benchmark_filter. Timing the process from outside (or comparing
// the two) tells what watching every refresh costs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "driver/run_demo.h"
#include "platform/emulated_pc.h"
#include "platform/machine/front_end.h"
#include "platform/runtime/program.h"

namespace {

class Watcher : public amber::machine::FrontEnd {
 public:
  explicit Watcher(bool everyRefresh) : everyRefresh_(everyRefresh) {}
  bool wantsFrame(amber::machine::Nanos) const override { return everyRefresh_; }
  void presentFrame(const amber::machine::Frame& frame) override {
    ++frames;
    // Look at the picture, as every consumer does.
    if (!frame.pixels.empty()) corners += frame.pixels.front() + frame.pixels.back();
  }
  std::uint64_t frames = 0;
  std::uint64_t corners = 0;

 private:
  bool everyRefresh_;
};

void RunDemoWatched(benchmark::State& state, bool everyRefresh) {
  static bool ran = false;
  if (ran) {
    state.SkipWithError("one whole run a process: pick one benchmark with --benchmark_filter");
    for (auto _ : state) {
    }
    return;
  }
  ran = true;
  for (auto _ : state) {
    amber::machine::MachineConfig config;
    config.timeOfDaySeconds = 7;
    amber::EmulatedPc pc(config);
    Watcher watcher(everyRefresh);
    pc.machine().setFrontEnd(&watcher);
    const int code = amber::runtime::RunProgram([] {
      amber::StartUpSoundModules();
      amber::RunDemo();
    });
    pc.machine().setFrontEnd(nullptr);
    if (code != 0) state.SkipWithError("the demo did not run to its end");
    state.counters["refreshes"] = static_cast<double>(watcher.frames);
    state.counters["virtual_s"] = static_cast<double>(pc.machine().now()) * 1e-9;
    benchmark::DoNotOptimize(watcher.corners);
  }
}

void BM_WholeDemoEveryRefresh(benchmark::State& state) { RunDemoWatched(state, true); }
void BM_WholeDemoNoRefresh(benchmark::State& state) { RunDemoWatched(state, false); }

BENCHMARK(BM_WholeDemoEveryRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeDemoNoRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
