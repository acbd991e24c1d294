#include "platform/host/headless/headless_front_end.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "platform/host/common/png_writer.h"

namespace amber::host {
namespace {

std::atomic<bool> gTerminate{false};

// The longest refresh period of any mode (640x480 at 59.94 Hz), with margin:
// a refresh closer than this before a screenshot time may be the one on
// display at that time.
constexpr machine::Nanos kLongestRefresh = 17 * machine::kNanosPerMilli;

}  // namespace

void RequestHostTermination() { gTerminate.store(true); }
bool HostTerminationRequested() { return gTerminate.load(); }

HeadlessFrontEnd::HeadlessFrontEnd(Options options) : options_(std::move(options)) {
  std::stable_sort(options_.screenshots.begin(), options_.screenshots.end(),
                   [](const Screenshot& a, const Screenshot& b) { return a.at < b.at; });
}

bool HeadlessFrontEnd::wantsFrame(machine::Nanos t) const {
  if (nextShot_ >= options_.screenshots.size()) return false;
  return options_.screenshots[nextShot_].at - t < kLongestRefresh;
}

void HeadlessFrontEnd::presentFrame(const machine::Frame& frame) {
  // Every screenshot due before this refresh shows the previous one.
  writeDue(frame.time);
  lastFrame_ = frame;
}

void HeadlessFrontEnd::writeDue(machine::Nanos before) {
  while (nextShot_ < options_.screenshots.size() && options_.screenshots[nextShot_].at < before) {
    if (lastFrame_) writeShot(options_.screenshots[nextShot_], *lastFrame_);
    ++nextShot_;
  }
}

void HeadlessFrontEnd::writeShot(const Screenshot& shot, const machine::Frame& frame) {
  try {
    WritePng(shot.path, frame);
  } catch (const std::exception& e) {
    errors_.push_back(e.what());
  }
}

void HeadlessFrontEnd::reached(machine::Machine& machine, machine::Nanos /*t*/) {
  if (HostTerminationRequested()) machine.requestTermination();
}

bool HeadlessFrontEnd::awaitInput(machine::Machine& machine) {
  if (!options_.readStdinForInput) return false;
  // Typed input comes from standard input, a line at a time, fed into the
  // keyboard buffer as fast as the program takes it.
  if (pendingInput_.empty()) {
    std::string line;
    if (!std::getline(std::cin, line)) return false;
    pendingInput_ = line + '\r';
  }
  std::size_t fed = 0;
  while (fed < pendingInput_.size()) {
    const auto ch = static_cast<std::uint8_t>(pendingInput_[fed]);
    if (!machine.keyboard().push({static_cast<std::uint8_t>(ch == '\r' ? 0x1C : 0), ch})) break;
    ++fed;
  }
  pendingInput_.erase(0, fed);
  return true;
}

void HeadlessFrontEnd::finish(machine::Machine& machine) {
  // Screenshots after the last refresh show the screen as the run left it.
  if (nextShot_ < options_.screenshots.size()) {
    machine::Frame frame;
    machine.video().armPhosphor(false);
    machine.video().composeFrame(frame, machine.now(), machine.refreshCount());
    writeDue(machine.now() + 1);
    lastFrame_ = frame;
    while (nextShot_ < options_.screenshots.size()) writeShot(options_.screenshots[nextShot_++], frame);
  }
}

}  // namespace amber::host
