#include "platform/runtime/child_run.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>

extern char** environ;

namespace amber::runtime {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};
constexpr int kStopSignalCount = 2;

// How long a child asked to end with SIGTERM may take before it is killed.
constexpr auto kGraceBeforeKill = std::chrono::seconds(3);

// Shared with the signal handler, which may run on any thread of the process.
std::atomic<int> gStopSignal{0};
std::atomic<pid_t> gChild{0};
struct sigaction gHostActions[kStopSignalCount];

int SlotOf(int signal) { return signal == SIGINT ? 0 : 1; }

bool Ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

bool Default(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

// Notes the signal, asks the child to end, and lets the host's handler see it
// as it would have without the child.
void OnStopSignal(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  gStopSignal.store(signal);
  const pid_t child = gChild.load();
  if (child > 0) kill(child, SIGTERM);
  const struct sigaction& host = gHostActions[SlotOf(signal)];
  if ((host.sa_flags & SA_SIGINFO) != 0) {
    if (host.sa_sigaction != nullptr) host.sa_sigaction(signal, info, context);
  } else if (host.sa_handler != SIG_DFL && host.sa_handler != SIG_IGN) {
    host.sa_handler(signal);
  }
  errno = savedErrno;
}

// Our handlers in place of the host's for the scope of one child run.
class StopSignalWatch {
 public:
  StopSignalWatch() {
    gStopSignal.store(0);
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
  ~StopSignalWatch() {
    gChild.store(0);
    for (int i = 0; i < kStopSignalCount; ++i)
      if (installed_[i]) sigaction(kStopSignals[i], &gHostActions[i], nullptr);
  }
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  int stopSignal() const { return gStopSignal.load(); }
  // Whether the signal's own disposition was the default one (end the process).
  bool defaultFor(int signal) const { return Default(gHostActions[SlotOf(signal)]); }

 private:
  bool installed_[kStopSignalCount] = {false, false};
};

void Pause(std::chrono::microseconds& pause) {
  timespec ts{};
  ts.tv_nsec = static_cast<long>(pause.count()) * 1000;
  nanosleep(&ts, nullptr);
  if (pause < std::chrono::milliseconds(10)) pause *= 2;
}

// Waits for the child; once a stop signal has come, ends it.
void WaitForChild(pid_t pid, const StopSignalWatch& watch) {
  using Clock = std::chrono::steady_clock;
  bool asked = false;
  bool killed = false;
  Clock::time_point deadline{};
  std::chrono::microseconds pause(100);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return;
    if (watch.stopSignal() != 0 && !asked) {
      kill(pid, SIGTERM);
      asked = true;
      deadline = Clock::now() + kGraceBeforeKill;
    }
    if (asked && !killed && Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    Pause(pause);
  }
}

}  // namespace

ChildRunResult RunChildToItsEnd(const char* path, const std::vector<char*>& argv) {
  ChildRunResult result;

  // The child gets the signal handling the system had before we took it over.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigmask(&attr, &noMask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  int stopSignal = 0;
  bool endProcess = false;
  {
    StopSignalWatch watch;
    pid_t pid = 0;
    result.spawnError = posix_spawn(&pid, path, nullptr, &attr, argv.data(), environ);
    if (result.spawnError == 0) {
      gChild.store(pid);
      WaitForChild(pid, watch);
    }
    stopSignal = watch.stopSignal();
    endProcess = stopSignal != 0 && watch.defaultFor(stopSignal);
  }
  posix_spawnattr_destroy(&attr);
  // Without a handler of the host's the signal would have ended the process.
  if (endProcess) raise(stopSignal);
  result.stopSignal = stopSignal;
  return result;
}

}  // namespace amber::runtime
