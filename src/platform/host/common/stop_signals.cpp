#include "platform/host/common/stop_signals.h"

#include <atomic>
#include <csignal>

namespace amber::host {
namespace {

std::atomic<machine::Machine*> gStoppable{nullptr};
std::atomic<int> gReceived{0};
std::atomic<bool> gInstalled{false};
static_assert(std::atomic<machine::Machine*>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "written from a signal handler");

void OnStopSignal(int) {
  gReceived.fetch_add(1);
  if (machine::Machine* m = gStoppable.load()) m->requestTermination();
}

void InstallOnce() {
  if (gInstalled.exchange(true)) return;
  struct sigaction sa{};
  sa.sa_handler = &OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

StopSignals::StopSignals() { InstallOnce(); }

StopSignals::~StopSignals() { gStoppable.store(nullptr); }

void StopSignals::watch(machine::Machine* machine) {
  gStoppable.store(machine);
  // One that came while nothing was watched still stops this run.
  if (machine != nullptr && gReceived.load() > 0) machine->requestTermination();
}

int StopSignals::received() { return gReceived.load(); }

}  // namespace amber::host
