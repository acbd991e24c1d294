#include "platform/runtime/child_run.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "platform/runtime/child_group.h"
#include "platform/runtime/child_launch.h"
#include "platform/runtime/guest_protocol.h"
#include "platform/runtime/guest_screen.h"
#include "platform/runtime/passing_time.h"
#include "platform/runtime/runtime_state.h"
#include "platform/runtime/stop_signal_watch.h"

namespace amber::runtime {
namespace {

using WallClock = std::chrono::steady_clock;

// How long a look for the child's news may wait when nothing else needs us.
constexpr int kIdleWaitMs = 50;
// How much of the child's output, and of its requests, one look takes at
// most, so that a chatty child still lets us look at the rest.
constexpr std::size_t kMostBytesPerLook = 1 << 20;
// Replies a guest has not read yet are kept up to this much; a guest that
// sends on and on without reading has its channel closed.
constexpr std::size_t kMostQueuedReplies = 1 << 20;
// While the run is unseen, a child that has not spoken on the channel by
// then is a program of someone else's: it is ended, so that the unseen
// stretch goes on as a headless run would, where virtual time stood still.
constexpr auto kForeignAfter = std::chrono::seconds(1);

// While the player holds virtual time still, the child's whole group stands
// still too; it goes on when virtual time does.
class PauseWithMachine {
 public:
  PauseWithMachine(machine::Machine& m, pid_t group) : m_(m) {
    m_.setPauseObserver([group](bool paused) { killpg(group, paused ? SIGSTOP : SIGCONT); });
  }
  ~PauseWithMachine() { m_.setPauseObserver(nullptr); }
  PauseWithMachine(const PauseWithMachine&) = delete;
  PauseWithMachine& operator=(const PauseWithMachine&) = delete;

 private:
  machine::Machine& m_;
};

// One child program's run: its channel served, its output shown, its end
// awaited.
class GuestRun {
 public:
  GuestRun(Runtime& rt, LaunchedChild& child, const StopSignalWatch& watch, std::string name)
      : rt_(rt),
        m_(rt.machine()),
        child_(child),
        watch_(watch),
        name_(std::move(name)),
        group_(child.pid),
        pause_(m_, child.pid),
        screen_(m_),
        started_(WallClock::now()) {}

  // Runs until the child's leader has ended or a stop came; true for a stop.
  bool run() {
    for (;;) {
      if (stopAsked()) return true;
      if (paced() && !m_.endRequested()) {
        // In a window the machine goes on at the wall clock's pace, showing
        // the screen as the child left it and taking keys; the child is
        // looked at before each refresh.
        PassVirtualTime(m_, {.end = kNoEnd, .condition = [this] {
                               lookAtChild(0);
                               return stopAsked() || group_.leaderEnded() || !paced();
                             }});
      } else {
        lookAtChild(kIdleWaitMs);
      }
      if (stopAsked()) return true;
      if (group_.leaderEnded()) break;
      if (foreignWhileUnseen()) {
        m_.traceEvent("guest", {{"op", "foreign"}});
        break;
      }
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

  // Someone sees the machine at the wall clock's pace (a window), from now.
  bool paced() const { return m_.presenting() && m_.frontEnd() != nullptr && m_.frontEnd()->pacedToWallClock(); }

  bool foreignWhileUnseen() const {
    return !m_.presenting() && !spoke_ && WallClock::now() - started_ >= kForeignAfter;
  }

  void lookAtChild(int waitMs) {
    pollfd fds[2];
    nfds_t count = 0;
    int channelSlot = -1;
    int outputSlot = -1;
    if (child_.channel.open()) {
      channelSlot = static_cast<int>(count);
      const short events = static_cast<short>(POLLIN | (queuedReplies() > 0 ? POLLOUT : 0));
      fds[count++] = {child_.channel.get(), events, 0};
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
    if (outputSlot >= 0 && fds[outputSlot].revents != 0) takeOutput(kMostBytesPerLook);
    if (channelSlot >= 0 && (fds[channelSlot].revents & POLLOUT) != 0) sendReplies();
    if (channelSlot >= 0 && child_.channel.open() && (fds[channelSlot].revents & ~POLLOUT) != 0) takeRequests();
  }

  void takeOutput(std::size_t most) {
    char buffer[4096];
    std::size_t taken = 0;
    while (taken < most && !stopAsked()) {
      const ssize_t n = read(child_.output.get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        child_.output.reset();
        return;
      }
      taken += static_cast<std::size_t>(n);
      std::string text;
      for (ssize_t i = 0; i < n; ++i)
        if (buffer[i] != '\r' && buffer[i] != '\0') text.push_back(buffer[i]);
      rt_.write(text);
    }
  }

  void takeRequests() {
    std::uint8_t buffer[65536];
    std::size_t taken = 0;
    while (taken < kMostBytesPerLook && child_.channel.open()) {
      const ssize_t n = recv(child_.channel.get(), buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        closeChannel();
        return;
      }
      spoke_ = true;
      taken += static_cast<std::size_t>(n);
      framer_.add(buffer, static_cast<std::size_t>(n));
      while (auto request = framer_.next()) {
        queueReply(screen_.serve(*request));
        if (!child_.channel.open() || stopAsked()) return;
      }
      if (framer_.broken()) {
        m_.traceEvent("guest", {{"op", "unreadable"}});
        closeChannel();
        return;
      }
    }
  }

  // Replies go out as the guest reads them; meanwhile its requests are read
  // on, so that neither side ever waits for the other to read.
  void queueReply(const std::vector<std::uint8_t>& reply) {
    replies_.insert(replies_.end(), reply.begin(), reply.end());
    sendReplies();
    if (queuedReplies() > kMostQueuedReplies) {
      rt_.reportProblem(name_ + " sent requests on its screen channel without reading the replies (over " +
                        std::to_string(kMostQueuedReplies >> 20) + " MiB waiting): its channel is closed");
      m_.traceEvent("guest", {{"op", "overflow"}});
      closeChannel();
    }
  }

  std::size_t queuedReplies() const { return replies_.size() - repliesSent_; }

  void sendReplies() {
    while (child_.channel.open() && queuedReplies() > 0) {
      const ssize_t n = send(child_.channel.get(), replies_.data() + repliesSent_, queuedReplies(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        repliesSent_ += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      closeChannel();  // the guest is gone
      return;
    }
    if (repliesSent_ == replies_.size()) {
      replies_.clear();
      repliesSent_ = 0;
    } else if (repliesSent_ >= replies_.size() / 2) {
      replies_.erase(replies_.begin(), replies_.begin() + static_cast<std::ptrdiff_t>(repliesSent_));
      repliesSent_ = 0;
    }
  }

  void closeChannel() {
    replies_.clear();
    repliesSent_ = 0;
    if (!child_.channel.open()) return;
    child_.channel.reset();
    if (screen_.requests() > 0) screen_.closed();
  }

  Runtime& rt_;
  machine::Machine& m_;
  LaunchedChild& child_;
  const StopSignalWatch& watch_;
  std::string name_;
  ChildGroup group_;
  PauseWithMachine pause_;
  GuestScreen screen_;
  guest::MessageFramer framer_;
  std::vector<std::uint8_t> replies_;
  std::size_t repliesSent_ = 0;
  bool spoke_ = false;
  WallClock::time_point started_;
};

}  // namespace

ChildRunResult RunChildToItsEnd(Runtime& rt, const std::string& path, const std::vector<std::string>& args) {
  machine::Machine& m = rt.machine();
  ChildRunResult result;
  int stopSignal = 0;
  bool endProcess = false;
  {
    StopSignalWatch watch;
    // Only where someone watches at the wall clock's pace (a window) may the
    // child open a display of its own; unseen, it runs as headless.
    const bool mayUseDisplay = m.presenting() && m.frontEnd() != nullptr && m.frontEnd()->pacedToWallClock();
    LaunchedChild child = LaunchChild(path, args, mayUseDisplay);
    result.spawnError = child.error;
    if (child.error == 0) {
      GuestRun guest(rt, child, watch, path);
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
