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

}  // namespace amber::host
