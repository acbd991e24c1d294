#include "platform/runtime/child_run.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/runtime/child_group.h"
#include "platform/runtime/child_launch.h"
#include "platform/runtime/guest_protocol.h"
#include "platform/runtime/guest_screen.h"
#include "platform/runtime/runtime_state.h"
#include "platform/runtime/stop_signal_watch.h"

namespace amber::runtime {
namespace {

// How long a look for the child's news may wait when nothing else needs us.
constexpr int kIdleWaitMs = 50;

// Sends all of `bytes` on a non-blocking socket. False once the guest is
// gone (or stops reading while a stop is on its way).
bool SendAll(int fd, const std::vector<std::uint8_t>& bytes, const StopSignalWatch& watch) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (watch.stopSignal() != 0) return false;
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, kIdleWaitMs);
      continue;
    }
    return false;
  }
  return true;
}

// One child program's run: its channel served, its output shown, its end
// awaited.
class GuestRun {
 public:
  GuestRun(Runtime& rt, LaunchedChild& child, const StopSignalWatch& watch)
      : rt_(rt), m_(rt.machine()), child_(child), watch_(watch), group_(child.pid), screen_(m_) {}

  // Runs until the child's leader has ended or a stop came; true for a stop.
  bool run() {
    for (;;) {
      if (stopAsked()) return true;
      const bool paced = m_.frontEnd() != nullptr && m_.frontEnd()->pacedToWallClock();
      lookAtChild(paced ? 0 : kIdleWaitMs);
      if (stopAsked()) return true;
      if (group_.leaderEnded()) break;
      // In a window the machine goes on at the wall clock's pace, showing
      // the screen as the child left it and taking keys.
      if (paced) m_.advance(m_.nextRefreshTime() - m_.now());
    }
    // What the child printed last, then its channel closed for good.
    lookAtChild(0);
    closeChannel();
    group_.end();
    return false;
  }

 private:
  bool stopAsked() const {
    return watch_.stopSignal() != 0 || (m_.endRequested() && !m_.shuttingDown());
  }

  void lookAtChild(int waitMs) {
    pollfd fds[2];
    nfds_t count = 0;
    int channelSlot = -1;
    int outputSlot = -1;
    if (child_.channel.open()) {
      channelSlot = static_cast<int>(count);
      fds[count++] = {child_.channel.get(), POLLIN, 0};
    }
    if (child_.output.open()) {
      outputSlot = static_cast<int>(count);
      fds[count++] = {child_.output.get(), POLLIN, 0};
    }
    if (count == 0) {
      if (waitMs > 0) poll(nullptr, 0, waitMs / 5 + 1);
      return;
    }
    if (poll(fds, count, waitMs) <= 0) return;
    if (outputSlot >= 0 && fds[outputSlot].revents != 0) takeOutput();
    if (channelSlot >= 0 && fds[channelSlot].revents != 0) takeRequests();
  }

  void takeOutput() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(child_.output.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        child_.output.reset();
        return;
      }
      std::string text;
      for (ssize_t i = 0; i < n; ++i)
        if (buffer[i] != '\r' && buffer[i] != '\0') text.push_back(buffer[i]);
      rt_.write(text);
    }
  }

  void takeRequests() {
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t n = recv(child_.channel.get(), buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        closeChannel();
        return;
      }
      framer_.add(buffer, static_cast<std::size_t>(n));
      while (auto request = framer_.next()) {
        if (!SendAll(child_.channel.get(), screen_.serve(*request), watch_)) {
          closeChannel();
          return;
        }
        if (stopAsked()) return;
      }
      if (framer_.broken()) {
        m_.traceEvent("guest", {{"op", "unreadable"}});
        closeChannel();
        return;
      }
    }
  }

  void closeChannel() {
    if (!child_.channel.open()) return;
    child_.channel.reset();
    if (screen_.requests() > 0) screen_.closed();
  }

  Runtime& rt_;
  machine::Machine& m_;
  LaunchedChild& child_;
  const StopSignalWatch& watch_;
  ChildGroup group_;
  GuestScreen screen_;
  guest::MessageFramer framer_;
};

}  // namespace

ChildRunResult RunChildToItsEnd(Runtime& rt, const std::string& path, const std::vector<std::string>& args) {
  machine::Machine& m = rt.machine();
  ChildRunResult result;
  int stopSignal = 0;
  bool endProcess = false;
  {
    StopSignalWatch watch;
    const bool mayUseDisplay = m.frontEnd() != nullptr && m.frontEnd()->pacedToWallClock();
    LaunchedChild child = LaunchChild(path, args, mayUseDisplay);
    result.spawnError = child.error;
    if (child.error == 0) {
      GuestRun guest(rt, child, watch);
      // The group is ended when `guest` goes, at the end of this block:
      // also when anything is thrown meanwhile (the break key noticed at a
      // console line, the end of the run).
      result.stopped = guest.run();
    }
    stopSignal = watch.stopSignal();
    if (stopSignal != 0) result.stopped = true;
    endProcess = stopSignal != 0 && watch.defaultFor(stopSignal);
  }
  // Without a handler of the host's the signal would have ended the process.
  if (endProcess) raise(stopSignal);
  return result;
}

}  // namespace amber::runtime
