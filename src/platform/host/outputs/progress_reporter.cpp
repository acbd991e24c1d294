#include "platform/host/outputs/progress_reporter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>


namespace amber::host {
namespace {

constexpr int kBarWidth = 24;
// The time left is not guessed from less than this much of the run.
constexpr double kLeastFractionForEstimate = 0.02;

// Whether two descriptors are the same terminal.
bool SameTerminal(int a, int b) {
  struct stat sa{}, sb{};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// A bar for a terminal. But the demo's console lines go to standard output,
// at any moment: on the same terminal they would land in the middle of the
// bar's line, so there whole lines are written instead, which interleave.
ProgressReporter::Style Resolve(ProgressReporter::Style style, std::FILE* out) {
  if (style != ProgressReporter::Style::Automatic) return style;
  if (out == nullptr) return ProgressReporter::Style::Quiet;
  const int fd = fileno(out);
  if (fd < 0 || !isatty(fd) || SameTerminal(fd, STDOUT_FILENO)) return ProgressReporter::Style::Lines;
  return ProgressReporter::Style::Bar;
}

int Percent(double fraction) { return static_cast<int>(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0)); }

std::string MinutesSeconds(double seconds) {
  const auto s = static_cast<long>(std::lround(std::max(0.0, seconds)));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

}  // namespace

ProgressReporter::ProgressReporter(const runtime::Runtime& runtime, std::span<const ProgramStep> steps,
                                   Options options)
    : runtime_(runtime),
      options_(std::move(options)),
      style_(Resolve(options_.style, options_.out)),
      estimate_(steps, options_.firstStep, options_.lastStep) {}

void ProgressReporter::reached(machine::Machine& /*machine*/, machine::Nanos t) {
  if (style_ == Style::Quiet || finished_) return;
  const Clock::time_point now = Clock::now();
  const int step = runtime_.currentStep();
  if (step != step_) {
    step_ = step;
    stepStart_ = t;
  }
  if (!running_) {
    running_ = true;
    started_ = now;
  } else if (now - lastLook_ < options_.interval) {
    return;
  }
  lastLook_ = now;
  if (now - started_ < options_.silentFor) return;
  update(t, now);
}

void ProgressReporter::update(machine::Nanos t, Clock::time_point now) {
  const double f = estimate_.fraction(step_, t - stepStart_);
  const std::string& name = runtime_.currentStepName();
  if (style_ == Style::Bar) {
    drawBar(f, name, timeLeft(f, now));
    return;
  }
  const int tenths = std::min(9, Percent(f) / 10);
  if (tenths <= tenthsReported_) return;
  tenthsReported_ = tenths;
  const std::string left = timeLeft(f, now);
  std::fprintf(options_.out, "%s: %3d%% %s%s%s\n", options_.label.c_str(), Percent(f), name.c_str(),
               left.empty() ? "" : ", ", left.c_str());
  std::fflush(options_.out);
  shown_ = true;
}

std::string ProgressReporter::timeLeft(double fraction, Clock::time_point now) const {
  if (fraction < kLeastFractionForEstimate) return {};
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  return MinutesSeconds(elapsed * (1.0 - fraction) / fraction) + " left";
}

void ProgressReporter::drawBar(double fraction, const std::string& step, const std::string& left) {
  const int filled = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * kBarWidth);
  std::string bar(static_cast<std::size_t>(kBarWidth), '-');
  std::fill_n(bar.begin(), filled, '#');
  std::fprintf(options_.out, "\r[%s] %3d%%  %s  %s\033[K", bar.c_str(), Percent(fraction), step.c_str(), left.c_str());
  std::fflush(options_.out);
  shown_ = true;
}

void ProgressReporter::finish(machine::Machine& machine) {
  if (style_ == Style::Quiet || finished_) return;
  finished_ = true;
  const Clock::duration took = running_ ? Clock::now() - started_ : Clock::duration::zero();
  if (!shown_ && took < options_.silentFor) return;
  const double elapsed = std::chrono::duration<double>(took).count();
  const int step = runtime_.currentStep();
  const std::string& name = runtime_.currentStepName();
  const bool complete = !machine.terminationRequested() && step >= estimate_.lastStep();
  if (complete) {
    if (style_ == Style::Bar) {
      drawBar(1.0, "done", "in " + Seconds(elapsed));
      std::fputc('\n', options_.out);
    } else {
      std::fprintf(options_.out, "%s: 100%% done in %s\n", options_.label.c_str(), Seconds(elapsed).c_str());
    }
  } else {
    const int percent = Percent(estimate_.fraction(step, step == step_ ? machine.now() - stepStart_ : 0));
    if (style_ == Style::Bar && shown_) std::fputc('\n', options_.out);
    std::fprintf(options_.out, "%s: stopped at %d%% %s after %s\n", options_.label.c_str(), percent, name.c_str(),
                 Seconds(elapsed).c_str());
  }
  std::fflush(options_.out);
}

}  // namespace amber::host
