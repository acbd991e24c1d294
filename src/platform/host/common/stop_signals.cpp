#include "platform/host/common/stop_signals.h"

#include <atomic>
#include <csignal>

namespace amber::host {
namespace {

std::atomic<machine::Machine*> gStoppable{nullptr};
std::atomic<int> gReceived{0};
// A stop that came while no machine was watched, kept for the next one.
std::atomic<bool> gUndelivered{false};
std::atomic<bool> gInstalled{false};
static_assert(std::atomic<machine::Machine*>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "written from a signal handler");

void OnStopSignal(int) {
  gReceived.fetch_add(1);
  if (machine::Machine* m = gStoppable.load())
    m->requestTermination();
  else
    gUndelivered.store(true);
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
  // One that came while nothing was watched stops this run, and only this one.
  if (machine != nullptr && gUndelivered.exchange(false)) machine->requestTermination();
}

int StopSignals::received() { return gReceived.load(); }

}  // namespace amber::host
