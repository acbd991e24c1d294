#pragma once
#include <chrono>
#include <cstdio>
#include <span>
#include <string>

#include "platform/host/outputs/progress_estimate.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/runtime/runtime_state.h"

namespace amber::host {

// Progress of a headless render on standard error: how much of the demo's
// virtual length is done, the step it is in and the time left (a countdown
// that rises only by the guess's own jitter: TimeLeft). On a terminal one
// line is redrawn in place (a bar); otherwise, or when the demo's console
// lines go to the same terminal, or the terminal cannot take escapes
// (TERM=dumb) or is narrower than the bar's line, a plain line at each tenth
// of the way, cut to the terminal's width. Looks at the wall clock at each
// refresh and does anything more only when a look is due.
class ProgressReporter : public machine::FrontEnd {
 public:
  enum class Style {
    Automatic,  // a bar on a terminal of its own that takes it, else lines
    Bar,
    Lines,
    Quiet,  // nothing at all
  };
  struct Options {
    Style style = Style::Automatic;
    std::FILE* out = stderr;
    std::string label = "amber-horizon";
    // The steps being shown (as for --from and --to).
    int firstStep = 1;
    int lastStep = 1 << 30;
    // Least wall time between two looks at the progress.
    std::chrono::milliseconds interval{100};
    // Nothing is shown until the run has taken this long: a run over in a
    // blink needs no progress.
    std::chrono::milliseconds silentFor{500};
  };

  // steps: the program's sequence, with each step's typical length.
  ProgressReporter(const runtime::Runtime& runtime, std::span<const ProgramStep> steps, Options options);

  void reached(machine::Machine& machine, machine::Nanos t) override;
  void finish(machine::Machine& machine) override;

  Style style() const { return style_; }

 private:
  using Clock = std::chrono::steady_clock;

  void update(machine::Nanos t, Clock::time_point now);
  void drawBar(double fraction, const std::string& step, const std::string& left);
  void writeLine(const std::string& line);
  std::string timeLeft(double fraction, Clock::time_point now);

  const runtime::Runtime& runtime_;
  Options options_;
  int width_;  // the terminal's columns, or 0 when not a terminal or not known
  Style style_;
  TimeLeft left_;
  ProgressEstimate estimate_;
  Clock::time_point started_{};
  Clock::time_point lastLook_{};
  bool running_ = false;
  int step_ = 0;
  machine::Nanos stepStart_ = 0;
  int tenthsReported_ = -1;
  bool shown_ = false;  // anything written yet
  bool finished_ = false;
};

}  // namespace amber::host
