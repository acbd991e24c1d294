#include "platform/host/outputs/screenshots.h"

#include <algorithm>

#include "platform/host/common/millis_text.h"
#include "platform/host/common/png_writer.h"

namespace amber::host {
ScreenshotOutput::ScreenshotOutput(std::vector<Screenshot> shots) {
  // Each place is looked at now, so that a shot that cannot be written is
  // said before the run rather than after it.
  for (Screenshot& shot : shots) {
    std::string error;
    if (OutputFile::CheckPlace(shot.path, &error))
      shots_.push_back(std::move(shot));
    else
      errors_.push_back(error);
  }
  std::stable_sort(shots_.begin(), shots_.end(), [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
}

bool ScreenshotOutput::wantsFrame(machine::Nanos /*t*/) const { return nextShot_ < shots_.size(); }

void ScreenshotOutput::presentFrame(const machine::Frame& frame) {
  // Every screenshot due before this refresh shows the one before.
  writeDue(frame.time);
  if (nextShot_ < shots_.size()) lastFrame_ = frame;
}

void ScreenshotOutput::reached(machine::Machine& machine, machine::Nanos t) {
  // Unseen, nothing is on display to take.
  if (machine.presenting()) return;
  while (nextShot_ < shots_.size() && shots_[nextShot_].at <= t) unseen(shots_[nextShot_++]);
}

void ScreenshotOutput::writeDue(machine::Nanos before) {
  while (nextShot_ < shots_.size() && shots_[nextShot_].at < before) {
    if (lastFrame_)
      writeShot(shots_[nextShot_], *lastFrame_);
    else
      unseen(shots_[nextShot_]);
    ++nextShot_;
  }
}

void ScreenshotOutput::unseen(const Screenshot& shot) {
  errors_.push_back("no screenshot " + shot.path + ": at " + MillisText(shot.at) +
                    " ms nothing was shown yet (the steps before --from run unseen)");
}

void ScreenshotOutput::afterTheEnd(const Screenshot& shot, machine::Nanos end) {
  errors_.push_back("no screenshot " + shot.path + ": at " + MillisText(shot.at) + " ms the run had ended (at " +
                    MillisText(end) + " ms)");
}

void ScreenshotOutput::writeShot(const Screenshot& shot, const machine::Frame& frame) {
  auto file = std::make_unique<OutputFile>();
  std::string error;
  if (!file->open(shot.path, &error) || !WritePngInto(*file, FrameToRgb(frame), &error)) {
    errors_.push_back(error);
    return;
  }
  written_.push_back(std::move(file));
}

void ScreenshotOutput::finish(machine::Machine& machine) {
  const machine::Nanos end = machine.now();
  // Screenshots after the last refresh, up to the end, show that refresh;
  // after the end nothing is on display.
  if (machine.presenting()) writeDue(end + 1);
  while (nextShot_ < shots_.size()) afterTheEnd(shots_[nextShot_++], end);
  lastFrame_.reset();
}


void ScreenshotOutput::pendingPaths(std::vector<std::string>& into) const {
  for (const auto& f : written_)
    if (!f->straight()) into.push_back(f->path());
}

void ScreenshotOutput::commit() {
  for (const auto& file : written_) {
    std::string error;
    if (!file->commit(&error)) errors_.push_back(error);
  }
  written_.clear();
}

void ScreenshotOutput::discard() {
  for (const auto& file : written_) {
    file->discard();
    if (!file->leftBehind().empty()) errors_.push_back("cannot write " + file->path() + ": " + file->leftBehind());
  }
  written_.clear();
}

void ScreenshotOutput::collectErrors(std::vector<std::string>& into) const {
  into.insert(into.end(), errors_.begin(), errors_.end());
}

}  // namespace amber::host
