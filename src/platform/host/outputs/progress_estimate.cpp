#include "platform/host/outputs/progress_estimate.h"

#include <algorithm>

namespace amber::host {

ProgressEstimate::ProgressEstimate(std::span<const ProgramStep> steps, int firstStep, int lastStep)
    : steps_(steps), first_(std::max(1, firstStep)), last_(std::min(lastStep, static_cast<int>(steps.size()))) {
  if (last_ < first_) last_ = first_;
  for (int s = first_; s <= last_; ++s) {
    before_.push_back(total_);
    total_ += typicalLength(s);
  }
}

machine::Nanos ProgressEstimate::typicalLength(int step) const {
  if (step < 1 || step > static_cast<int>(steps_.size())) return 0;
  const double ms = steps_[static_cast<std::size_t>(step - 1)].typicalMs;
  return static_cast<machine::Nanos>(ms * static_cast<double>(machine::kNanosPerMilli));
}

double ProgressEstimate::fraction(int step, machine::Nanos inStep) const {
  if (total_ <= 0) return step > last_ ? 1.0 : 0.0;
  if (step < first_) return 0.0;
  if (step > last_) return 1.0;
  const machine::Nanos length = typicalLength(step);
  const machine::Nanos done =
      before_[static_cast<std::size_t>(step - first_)] + std::clamp<machine::Nanos>(inStep, 0, length);
  return static_cast<double>(done) / static_cast<double>(total_);
}

namespace {

// The looks the guess is smoothed and its jitter measured over, in seconds
// of wall time.
constexpr double kJitterWindow = 1.0;
// A guess is never thought steadier than this share of itself.
constexpr double kLeastJitterShare = 0.02;

}  // namespace

double TimeLeft::update(double elapsed, double fraction) {
  const double guess = fraction > 0 ? std::max(0.0, elapsed * (1.0 - fraction) / fraction) : 0.0;
  std::erase_if(recent_, [&](const Look& l) { return l.at < elapsed - kJitterWindow; });
  // The end each guess foresees: for a run at one pace, always the same.
  // Their mean is the guess the countdown is held against; how far they
  // have wandered is its jitter.
  recent_.push_back({elapsed, elapsed + guess});
  double low = recent_.front().end;
  double high = low;
  double sum = 0;
  for (const Look& l : recent_) {
    low = std::min(low, l.end);
    high = std::max(high, l.end);
    sum += l.end;
  }
  const double smoothed = std::max(0.0, sum / static_cast<double>(recent_.size()) - elapsed);
  jitter_ = std::max(high - low, kLeastJitterShare * smoothed);
  if (!shown_) {
    shown_ = true;
    shownLeft_ = smoothed;
  } else {
    const double countdown = std::max(0.0, shownLeft_ - (elapsed - shownAt_));
    if (smoothed <= countdown)
      shownLeft_ = smoothed;  // faster than thought
    else if (smoothed <= countdown + jitter_)
      shownLeft_ = countdown;  // as thought, within the guesses' wandering
    else
      shownLeft_ = std::min(smoothed, shownLeft_ + jitter_);  // slower than thought
  }
  shownAt_ = elapsed;
  return shownLeft_;
}

}  // namespace amber::host
