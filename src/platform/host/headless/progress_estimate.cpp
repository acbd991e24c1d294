/*
 * Turns a step number and the time spent in that step into a fraction of the run, weighting steps
 * by typical lengths looked up by name. The constructor sums the lengths of the chosen steps once,
 * so fraction() has only to add the current step's share to a stored sum.
 */
#include "platform/host/headless/progress_estimate.h"

#include <algorithm>
#include <string_view>

#include "driver/run_demo.h"

namespace amber::host {
namespace {

struct StepLength {
  std::string_view name;
  double ms;
};

// Measured on a headless run at the default speed (--speed 1, --seed 1); a
// step missing here counts as a second. The tests say when these have gone
// stale.
constexpr StepLength kTypical[] = {
    {"RequireCpu286", 0},    {"StartGraphics", 20},   {"ZoomTitle", 10641},     {"BarsAndTitle", 20806},
    {"StarsTitle", 1017},    {"StarField", 3180},     {"FirstTextScreen", 12028}, {"SetGraphMode", 20},
    {"SpectrumScene", 5782}, {"SpinningSign", 8552},  {"ModemAdvert", 9107},    {"PlasmaScene", 13104},
    {"PictureShow", 22031},  {"NoiseScene", 7200},    {"CreditsScreen", 35},    {"Halt", 20},
};
constexpr double kUnknownStepMs = 1000;

}  // namespace

machine::Nanos ProgressEstimate::TypicalLength(int step) {
  const std::string_view name = DemoStepName(step);
  double ms = kUnknownStepMs;
  for (const StepLength& s : kTypical)
    if (s.name == name) ms = s.ms;
  return static_cast<machine::Nanos>(ms * static_cast<double>(machine::kNanosPerMilli));
}

machine::Nanos ProgressEstimate::TypicalTotal() {
  machine::Nanos total = 0;
  for (int s = 1; s <= DemoStepCount(); ++s) total += TypicalLength(s);
  return total;
}

ProgressEstimate::ProgressEstimate(int firstStep, int lastStep)
    : first_(std::max(1, firstStep)), last_(std::min(lastStep, DemoStepCount())) {
  // A reversed range shrinks to the single step first_, so before_ has at least one entry.
  if (last_ < first_) last_ = first_;
  for (int s = first_; s <= last_; ++s) {
    // Stored before the addition: steps of 20 and 10641 ms give 0 and 20 here, and a total of
    // 10661.
    before_.push_back(total_);
    total_ += TypicalLength(s);
  }
}

double ProgressEstimate::fraction(int step, machine::Nanos inStep) const {
  // With no typical time to divide by, the result jumps from 0 to 1 once the last step is past.
  if (total_ <= 0) return step > last_ ? 1.0 : 0.0;
  if (step < first_) return 0.0;
  if (step > last_) return 1.0;
  const machine::Nanos length = TypicalLength(step);
  const machine::Nanos done = before_[static_cast<std::size_t>(step - first_)] + std::clamp<machine::Nanos>(inStep, 0, length);
  return static_cast<double>(done) / static_cast<double>(total_);
}

}  // namespace amber::host
