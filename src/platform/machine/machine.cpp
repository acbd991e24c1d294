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
      fm_(std::make_unique<OplChip>(clock_, config.oplCore)),
      timeOfDayAtPowerOn_(config.timeOfDaySeconds ? *config.timeOfDaySeconds : HostTimeOfDaySeconds()) {
  io_.attach(OplChip::kAddressPort, OplChip::kDataPort, fm_.get());
  fm_->addWriteListener([this](Nanos t, std::uint8_t reg, std::uint8_t val) {
    if (trace_.enabled()) trace_.event(t, "opl", {{"reg", static_cast<int>(reg)}, {"val", static_cast<int>(val)}});
  });
  fm_->setSynthesis(false);
  refreshPeriod_ = RefreshPeriod(video_.mode());
  nextRefresh_ = refreshPeriod_;
}

Machine::~Machine() = default;

void Machine::setFrontEnd(FrontEnd* frontEnd) {
  frontEnd_ = frontEnd;
  fm_->setSynthesis(frontEnd_ != nullptr && frontEnd_->wantsAudio());
  video_.armPhosphor(frontEnd_ != nullptr && frontEnd_->wantsFrame(nextRefresh_));
}

void Machine::setVideoMode(int biosMode) {
  traceEvent("mode", {{"mode", biosMode}});
  advance(config_.costs.biosModeSet);
  video_.setMode(biosMode);
  // The new mode's timing starts with the mode set.
  refreshPeriod_ = RefreshPeriod(video_.mode());
  nextRefresh_ = clock_.now() + refreshPeriod_;
  video_.armPhosphor(video_.phosphorArmed());
}

void Machine::waitForRetrace() { advance(nextRefresh_ - clock_.now()); }

void Machine::advanceAcrossRefreshes(Nanos target) {
  while (nextRefresh_ <= target) {
    const Nanos at = nextRefresh_;
    clock_.advanceTo(at);
    nextRefresh_ = at + refreshPeriod_;
    refresh(at);
  }
  clock_.advanceTo(target);
  if (terminationRequested() && !shuttingDown_) throw TerminationRequest{};
}

void Machine::refresh(Nanos at) {
  ++refreshCount_;
  if (frontEnd_ == nullptr) return;
  if (fm_->synthesis()) {
    audio_.clear();
    fm_->renderUntil(at, audio_);
    if (presenting_ && !audio_.empty()) frontEnd_->audio(audio_.data(), audio_.size());
  }
  if (presenting_ && frontEnd_->wantsFrame(at)) {
    video_.composeFrame(frame_, at, refreshCount_);
    frontEnd_->presentFrame(frame_);
  }
  video_.armPhosphor(presenting_ && frontEnd_->wantsFrame(nextRefresh_));
  // Also while unseen, so that a stop asked for by the host is heeded there;
  // a front-end paces nothing while the machine is not presenting.
  frontEnd_->reached(*this, at);
}

double Machine::timeOfDaySeconds() const {
  return std::fmod(timeOfDayAtPowerOn_ + static_cast<double>(clock_.now()) * 1e-9, 86400.0);
}

void Machine::setPresenting(bool presenting) {
  if (presenting && !presenting_) presentingSince_ = clock_.now();
  presenting_ = presenting;
  trace_.setMuted(!presenting);
  if (frontEnd_ != nullptr) video_.armPhosphor(presenting_ && frontEnd_->wantsFrame(nextRefresh_));
}

}  // namespace amber::machine
