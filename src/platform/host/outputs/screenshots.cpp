#include "platform/host/outputs/screenshots.h"

#include <algorithm>
#include <cstdio>

#include "platform/host/common/png_writer.h"

namespace amber::host {
namespace {

std::string Millis(machine::Nanos t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(t) / static_cast<double>(machine::kNanosPerMilli));
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

ScreenshotOutput::ScreenshotOutput(std::vector<Screenshot> shots) : shots_(std::move(shots)) {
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
  errors_.push_back("no screenshot " + shot.path + ": at " + Millis(shot.at) +
                    " ms nothing was shown yet (the steps before --from run unseen)");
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
  // Screenshots after the last refresh show the screen as the run left it.
  if (nextShot_ < shots_.size() && machine.presenting()) {
    machine::Frame frame;
    machine.video().composeFrame(frame, machine.now(), machine.refreshCount());
    writeDue(machine.now() + 1);
    lastFrame_ = frame;
    while (nextShot_ < shots_.size()) writeShot(shots_[nextShot_++], frame);
  }
  lastFrame_.reset();
}

std::vector<std::string> ScreenshotOutput::pendingPaths() const {
  std::vector<std::string> paths;
  for (const auto& f : written_)
    if (!f->straight()) paths.push_back(f->path());
  return paths;
}

void ScreenshotOutput::commit() {
  for (const auto& file : written_) {
    std::string error;
    if (!file->commit(&error)) errors_.push_back(error);
  }
  written_.clear();
}

void ScreenshotOutput::discard() { written_.clear(); }

void ScreenshotOutput::collectErrors(std::vector<std::string>& into) const {
  into.insert(into.end(), errors_.begin(), errors_.end());
}

}  // namespace amber::host
