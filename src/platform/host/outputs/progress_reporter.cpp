#include "platform/host/outputs/progress_reporter.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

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

// The columns of the terminal `out` is, or 0.
int TerminalWidth(std::FILE* out) {
  const int fd = out == nullptr ? -1 : fileno(out);
  winsize size{};
  if (fd < 0 || !isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

// The widest the bar's line gets: the bar, "100%", the longest step name and
// a time left of "mm:ss left".
int BarLineWidth(std::span<const ProgramStep> steps) {
  std::size_t longest = std::strlen("done");
  for (const ProgramStep& s : steps) longest = std::max(longest, std::strlen(s.name));
  return 1 + kBarWidth + 1 + 1 + 4 + 2 + static_cast<int>(longest) + 2 + static_cast<int>(std::strlen("00:00 left"));
}

// A bar for a terminal. But the demo's console lines go to standard output,
// at any moment: on the same terminal they would land in the middle of the
// bar's line, so there whole lines are written instead, which interleave;
// the same on a terminal that takes no escapes, or one too narrow for the
// bar's line, which would wrap and be redrawn a line lower each time.
ProgressReporter::Style Resolve(ProgressReporter::Style style, std::FILE* out, int width,
                                std::span<const ProgramStep> steps) {
  if (style != ProgressReporter::Style::Automatic) return style;
  if (out == nullptr) return ProgressReporter::Style::Quiet;
  const int fd = fileno(out);
  if (fd < 0 || !isatty(fd) || SameTerminal(fd, STDOUT_FILENO)) return ProgressReporter::Style::Lines;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return ProgressReporter::Style::Lines;
  if (width > 0 && width < BarLineWidth(steps)) return ProgressReporter::Style::Lines;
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
      width_(TerminalWidth(options_.out)),
      style_(Resolve(options_.style, options_.out, width_, steps)),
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
  const std::string left = timeLeft(f, now);
  if (style_ == Style::Bar) {
    drawBar(f, name, left);
    return;
  }
  const int tenths = std::min(9, Percent(f) / 10);
  if (tenths <= tenthsReported_) return;
  tenthsReported_ = tenths;
  char line[256];
  std::snprintf(line, sizeof line, "%s: %3d%% %s%s%s", options_.label.c_str(), Percent(f), name.c_str(),
                left.empty() ? "" : ", ", left.c_str());
  writeLine(line);
}

// A plain line, cut to the terminal's width (a line as wide as the terminal
// would leave the cursor at its edge, so one column less).
void ProgressReporter::writeLine(const std::string& line) {
  const std::size_t room = width_ > 1 ? static_cast<std::size_t>(width_ - 1) : line.size();
  std::fprintf(options_.out, "%s\n", line.substr(0, room).c_str());
  std::fflush(options_.out);
  shown_ = true;
}

// Every look counts towards the time left, shown or not, so that its
// countdown and its jitter follow the run.
std::string ProgressReporter::timeLeft(double fraction, Clock::time_point now) {
  if (fraction < kLeastFractionForEstimate) return {};
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  return MinutesSeconds(left_.update(elapsed, fraction)) + " left";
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
      writeLine(options_.label + ": 100% done in " + Seconds(elapsed));
    }
  } else {
    const int percent = Percent(estimate_.fraction(step, step == step_ ? machine.now() - stepStart_ : 0));
    if (style_ == Style::Bar && shown_) std::fputc('\n', options_.out);
    writeLine(options_.label + ": stopped at " + std::to_string(percent) + "% " + name + " after " + Seconds(elapsed));
  }
  std::fflush(options_.out);
}

}  // namespace amber::host
