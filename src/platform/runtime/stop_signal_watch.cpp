#include "platform/runtime/stop_signal_watch.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace amber::runtime {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = 3;

// Shared with the signal handler, which may run on any thread of the process.
std::atomic<int> gStopSignal{0};
std::atomic<int> gWatches{0};
struct sigaction gHostActions[kStopSignalCount];

int SlotOf(int signal) {
  for (int i = 0; i < kStopSignalCount; ++i)
    if (kStopSignals[i] == signal) return i;
  return 0;
}

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

bool Default(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// Notes the signal and lets the host's handler see it as it would have
// without the child. No SA_RESTART: a wait in progress returns at once.
void OnStopSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  gStopSignal.store(signal);
  const struct sigaction& host = gHostActions[SlotOf(signal)];
  if ((host.sa_flags & SA_SIGINFO) != 0) {
    if (host.sa_sigaction != nullptr) host.sa_sigaction(signal, info, context);
  } else if (host.sa_handler != SIG_DFL && host.sa_handler != SIG_IGN) {
    host.sa_handler(signal);
  }
  errno = savedErrno;
}

}  // namespace

bool StopSignalNoted() { return gWatches.load() > 0 && gStopSignal.load() != 0; }

StopSignalWatch::StopSignalWatch() {
  gStopSignal.store(0);
  gWatches.fetch_add(1);
  for (int i = 0; i < kStopSignalCount; ++i) {
    sigaction(kStopSignals[i], nullptr, &gHostActions[i]);
    if (Ignored(gHostActions[i])) continue;
    struct sigaction watch{};
    watch.sa_sigaction = &OnStopSignal;
    watch.sa_flags = SA_SIGINFO;
    sigemptyset(&watch.sa_mask);
    for (const int s : kStopSignals) sigaddset(&watch.sa_mask, s);
    installed_[i] = sigaction(kStopSignals[i], &watch, nullptr) == 0;
  }
}

StopSignalWatch::~StopSignalWatch() {
  gWatches.fetch_sub(1);
  for (int i = 0; i < kStopSignalCount; ++i)
    if (installed_[i]) sigaction(kStopSignals[i], &gHostActions[i], nullptr);
}

int StopSignalWatch::stopSignal() const { return gStopSignal.load(); }

bool StopSignalWatch::defaultFor(int signal) const { return Default(gHostActions[SlotOf(signal)]); }

}  // namespace amber::runtime
