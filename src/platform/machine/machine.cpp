#include "platform/machine/machine.h"

#include <cmath>
#include <ctime>

namespace amber::machine {
namespace {

double HostTimeOfDaySeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm local{};
  localtime_r(&ts.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(ts.tv_nsec) * 1e-9;
}

Nanos RefreshPeriod(const ModeInfo& mode) {
  return static_cast<Nanos>(std::llround(1e9 / mode.refreshHz));
}

}  // namespace

Machine::Machine(MachineConfig config)
    : config_(config),
      video_(clock_),
      fm_(std::make_unique<OplChip>(clock_, config.oplCore)),
      timeOfDayAtPowerOn_(config.timeOfDaySeconds ? *config.timeOfDaySeconds : HostTimeOfDaySeconds()) {
  io_.attach(OplChip::kAddressPort, OplChip::kDataPort, fm_.get());
  fm_->addWriteListener([this](Nanos t, std::uint8_t reg, std::uint8_t val) {
    if (trace_.enabled()) trace_.event(t, "opl", {{"reg", static_cast<int>(reg)}, {"val", static_cast<int>(val)}});
  });
  fm_->setSynthesis(false);
  refreshPeriod_ = RefreshPeriod(video_.mode());
  startPeriod(0);
}

Machine::~Machine() = default;

// The adapter powers on in text mode 3.
Nanos Machine::FirstRefreshTime() { return RefreshPeriod(ModeInfoFor(kModeText80x25)); }

void Machine::setFrontEnd(FrontEnd* frontEnd) {
  frontEnd_ = frontEnd;
  fm_->setSynthesis(frontEnd_ != nullptr && frontEnd_->wantsAudio());
  video_.beam().setWatched(frameWanted(nextRefresh_), clock_.now());
}

void Machine::setVideoMode(int biosMode) {
  const bool keepMemory = (biosMode & kModeKeepMemory) != 0;
  biosMode &= ~kModeKeepMemory;
  if (keepMemory)
    traceEvent("mode", {{"mode", biosMode}, {"keep", true}});
  else
    traceEvent("mode", {{"mode", biosMode}});
  advance(config_.costs.biosModeSet);
  video_.setMode(biosMode, keepMemory);
  // The new mode's timing starts with the mode set.
  refreshPeriod_ = RefreshPeriod(video_.mode());
  startPeriod(clock_.now());
}

void Machine::startPeriod(Nanos at) {
  nextRefresh_ = at + refreshPeriod_;
  video_.beam().startPeriod(ScanTiming(video_.mode(), at, refreshPeriod_), refreshCount_ + 1,
                            frameWanted(nextRefresh_));
}

void Machine::waitForRetrace() { advance(nextRefresh_ - clock_.now()); }

void Machine::advanceAcrossRefreshes(Nanos target) {
  while (nextRefresh_ <= target) {
    const Nanos at = nextRefresh_;
    clock_.advanceTo(at);
    refresh(at);
    // Heeded at the refresh it came in: a long wait (a Delay of seconds) is
    // not sat out first, shown and paced, when the run is over.
    if (endRequested() && !shuttingDown_) throw TerminationRequest{};
  }
  clock_.advanceTo(target);
  if (endRequested() && !shuttingDown_) throw TerminationRequest{};
}

void Machine::refresh(Nanos at) {
  ++refreshCount_;
  if (frontEnd_ != nullptr && fm_->synthesis()) {
    audio_.clear();
    fm_->renderUntil(at, audio_);
    if (presenting_ && !audio_.empty()) frontEnd_->audio(audio_.data(), audio_.size());
  }
  if (frameWanted(at)) {
    if (video_.beam().watched()) {
      frontEnd_->presentFrame(video_.beam().handOver());
    } else {
      // Not wanted when the period began: memory as it stands is the best
      // picture there is.
      video_.composeFrame(frame_, at, refreshCount_);
      frontEnd_->presentFrame(frame_);
    }
  }
  startPeriod(at);
  // Also while unseen, so that a stop asked for by the host is heeded there;
  // a front-end paces nothing while the machine is not presenting.
  if (frontEnd_ != nullptr) frontEnd_->reached(*this, at);
}

double Machine::timeOfDaySeconds() const {
  return std::fmod(timeOfDayAtPowerOn_ + static_cast<double>(clock_.now()) * 1e-9, 86400.0);
}

void Machine::setPresenting(bool presenting) {
  if (presenting && !presenting_) presentingSince_ = clock_.now();
  presenting_ = presenting;
  trace_.setMuted(!presenting);
  video_.beam().setWatched(frameWanted(nextRefresh_), clock_.now());
}

}  // namespace amber::machine
