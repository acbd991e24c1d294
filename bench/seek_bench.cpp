// What a seek costs: the player reaches a moment by running the same seeded
// options afresh, unseen and unheard, up to it, and shows it from there. Each
// benchmark is one such run to a moment of the demo (the interlude's viewer
// included), with the sound synthesised on the way (a player with sound on,
// whose chip must be exact at the moment) or not (--no-sound), with either FM
// core. Run it from the build's run directory with the interpreter named, as
// the play command runs the demo:
//
//   cd build/run && COMSPEC=$PWD/COMMAND ../bench/seek_bench
//
// Goals: at most 350 ms to any moment, 100 ms where no sound is made before
// it (the demo's first note comes with the spectrum display, at 47.7 s).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/machine/front_end.h"
#include "session/session.h"

namespace {

using amber::machine::Nanos;

// Watches as the window does once the moment is reached: every refresh,
// and the sound if it is on.
class Display : public amber::machine::FrontEnd {
 public:
  explicit Display(bool sound) : sound_(sound) {}
  bool wantsFrame(Nanos) const override { return true; }
  void presentFrame(const amber::machine::Frame& frame) override { frames += frame.pixels.empty() ? 0 : 1; }
  bool wantsAudio() const override { return sound_; }
  void audio(const std::int16_t*, std::size_t count) override { samples += count; }
  std::uint64_t frames = 0;
  std::uint64_t samples = 0;

 private:
  bool sound_;
};

// range(0): the moment in ms; range(1): 1 Nuked, 0 MAME; range(2): 1 sound on.
void SeekTo(benchmark::State& state) {
  const Nanos target = state.range(0) * amber::machine::kNanosPerMilli;
  for (auto _ : state) {
    amber::session::Options options;
    options.headless = true;
    options.seed = 7;
    options.quiet = true;
    options.oplCore = state.range(1) != 0 ? amber::machine::OplChip::Core::Nuked : amber::machine::OplChip::Core::Mame;
    options.from.time = target;
    // One refresh past the moment: what a paused seek shows.
    options.to.time = target + 20 * amber::machine::kNanosPerMilli;
    Display display(state.range(2) != 0);
    amber::session::Ports ports;
    ports.display = &display;
    ports.preparePc = [](amber::EmulatedPc& pc) { pc.runtime().setEchoToStdout(false); };
    amber::session::Session session(options, ports);
    const int code = session.run();
    if (code != 0 || display.frames == 0) state.SkipWithError("the run did not reach its moment");
    benchmark::DoNotOptimize(display.samples);
  }
}

// Moments across the demo: the title cards, the bars, the star field, the
// first text screen, the spectrum's notes, the spinning box, the modem, the
// plasma, the interlude (narration, pictures), the noise, the credits' hold.
BENCHMARK(SeekTo)
    ->ArgNames({"ms", "nuked", "sound"})
    ->ArgsProduct({{5'000, 25'000, 34'000, 40'000, 50'000, 58'000, 66'000, 78'000, 90'000, 110'000, 133'000, 137'840},
                   {1, 0},
                   {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
