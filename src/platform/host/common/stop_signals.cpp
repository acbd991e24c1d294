#include "platform/host/common/stop_signals.h"

#include <atomic>

namespace amber::host {
namespace {

std::atomic<machine::Machine*> gStoppable{nullptr};
static_assert(std::atomic<machine::Machine*>::is_always_lock_free, "read from a signal handler");

void OnStopSignal(int) {
  if (machine::Machine* m = gStoppable.load()) m->requestTermination();
}

}  // namespace

StopSignals::StopSignals(machine::Machine& machine) {
  gStoppable.store(&machine);
  struct sigaction sa{};
  sa.sa_handler = &OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, &previousInt_);
  sigaction(SIGTERM, &sa, &previousTerm_);
  sigaction(SIGHUP, &sa, &previousHup_);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipe_);
}

StopSignals::~StopSignals() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGHUP, &previousHup_, nullptr);
  sigaction(SIGPIPE, &previousPipe_, nullptr);
  gStoppable.store(nullptr);
}

}  // namespace amber::host
