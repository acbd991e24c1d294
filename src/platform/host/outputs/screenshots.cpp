#include "platform/host/outputs/screenshots.h"

#include <algorithm>

#include "platform/host/common/png_writer.h"

namespace amber::host {
namespace {

// The longest time between two handovers: a mode set drops the frame the beam
// is drawing and starts a period of the new mode, so up to two of the longest
// periods (640x480 at 59.94 Hz), with margin. A refresh handed over closer
// than this before a screenshot time may be the last one handed over by then.
constexpr machine::Nanos kLongestGap = 34 * machine::kNanosPerMilli;

}  // namespace

ScreenshotOutput::ScreenshotOutput(std::vector<Screenshot> shots) : shots_(std::move(shots)) {
  std::stable_sort(shots_.begin(), shots_.end(), [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
}

bool ScreenshotOutput::wantsFrame(machine::Nanos t) const {
  if (nextShot_ >= shots_.size()) return false;
  return shots_[nextShot_].at - t < kLongestGap;
}

void ScreenshotOutput::presentFrame(const machine::Frame& frame) {
  // Every screenshot due before this refresh shows the previous one.
  writeDue(frame.time);
  lastFrame_ = frame;
}

void ScreenshotOutput::writeDue(machine::Nanos before) {
  while (nextShot_ < shots_.size() && shots_[nextShot_].at < before) {
    if (lastFrame_) writeShot(shots_[nextShot_], *lastFrame_);
    ++nextShot_;
  }
}

void ScreenshotOutput::writeShot(const Screenshot& shot, const machine::Frame& frame) {
  std::string error;
  if (!WritePng(shot.path, frame, &error)) errors_.push_back(error);
}

void ScreenshotOutput::finish(machine::Machine& machine) {
  // Screenshots after the last refresh show the screen as the run left it.
  if (nextShot_ < shots_.size()) {
    machine::Frame frame;
    machine.video().composeFrame(frame, machine.now(), machine.refreshCount());
    writeDue(machine.now() + 1);
    lastFrame_ = frame;
    while (nextShot_ < shots_.size()) writeShot(shots_[nextShot_++], frame);
  }
}

void ScreenshotOutput::collectErrors(std::vector<std::string>& into) const {
  into.insert(into.end(), errors_.begin(), errors_.end());
}

}  // namespace amber::host
