#include "platform/host/outputs/pipe_pump.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace amber::host {
namespace {

enum class Write { Progress, Full, Failed };

// Blocks SIGPIPE for this thread around a write, so that a reader that has
// gone shows as EPIPE; a SIGPIPE the write raised is taken back, one that was
// pending before is left alone.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlocked() {
    if (raised_ && !wasPending_) {
      const timespec zero{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;
  void raised() { raised_ = true; }

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool wasPending_ = false;
  bool raised_ = false;
};

// One non-blocking write; `error` gets the reason when it fails.
Write WriteSome(int fd, const std::uint8_t* data, std::size_t size, std::size_t& done, int& error) {
  SigpipeBlocked guard;
  const ssize_t n = ::write(fd, data + done, size - done);
  if (n >= 0) {
    done += static_cast<std::size_t>(n);
    return Write::Progress;
  }
  error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK) return Write::Full;
  if (error == EINTR) return Write::Progress;
  if (error == EPIPE) guard.raised();
  return Write::Failed;
}

}  // namespace

PipePump::PipePump(int pictureFd, int soundFd) : picture_{pictureFd, "picture", {}}, sound_{soundFd, "sound", {}} {}

bool PipePump::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool PipePump::flush(Stream& s) {
  int err = 0;
  while (!s.chunks.empty()) {
    const std::vector<std::uint8_t>& front = s.chunks.front();
    const std::size_t before = s.sentOfFront;
    const Write r = WriteSome(s.fd, front.data(), front.size(), s.sentOfFront, err);
    s.queued -= s.sentOfFront - before;
    if (r == Write::Full) return true;
    if (r == Write::Failed)
      return fail(err == EPIPE ? std::string("the encoder stopped taking its ") + s.what
                               : std::string("cannot write the ") + s.what + " to the encoder: " + std::strerror(err));
    if (s.sentOfFront == front.size()) {
      s.chunks.pop_front();
      s.sentOfFront = 0;
    }
  }
  return true;
}

bool PipePump::send(Stream& s, const std::uint8_t* data, std::size_t size) {
  if (failed()) return false;
  std::size_t done = 0;
  if (s.chunks.empty()) {
    // Straight into the pipe while it has room; only the rest is copied.
    int err = 0;
    Write r = Write::Progress;
    while (done < size && (r = WriteSome(s.fd, data, size, done, err)) == Write::Progress) {
    }
    if (r == Write::Failed) {
      s.queued += size - done;  // counted so the failure is not mistaken for progress
      return fail(err == EPIPE ? std::string("the encoder stopped taking its ") + s.what
                               : std::string("cannot write the ") + s.what + " to the encoder: " + std::strerror(err));
    }
  }
  if (done < size) {
    s.chunks.emplace_back(data + done, data + size);
    s.queued += size - done;
  }
  Stream& other = &s == &picture_ ? sound_ : picture_;
  if (!flush(other)) return false;
  return queuedBytes() <= queueLimit_ || waitUntilQueued(queueLimit_);
}

bool PipePump::sendPicture(const std::uint8_t* data, std::size_t size) { return send(picture_, data, size); }
bool PipePump::sendSound(const std::uint8_t* data, std::size_t size) { return send(sound_, data, size); }

bool PipePump::waitUntilQueued(std::size_t limit) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastProgress = Clock::now();
  for (;;) {
    const std::size_t before = queuedBytes();
    if (!flush(picture_) || !flush(sound_)) return false;
    if (queuedBytes() <= limit) return true;
    if (queuedBytes() < before) lastProgress = Clock::now();
    pollfd fds[2];
    nfds_t n = 0;
    for (Stream* s : {&picture_, &sound_})
      if (s->queued > 0) fds[n++] = {s->fd, POLLOUT, 0};
    const auto slice = troubleCheck_ ? std::min(checkEvery_, stallLimit_) : stallLimit_;
    const int r = ::poll(fds, n, static_cast<int>(slice.count()));
    if (r < 0 && errno != EINTR) return fail(std::string("cannot wait for the encoder: ") + std::strerror(errno));
    if (r != 0) continue;
    if (troubleCheck_) {
      std::string trouble = troubleCheck_();
      if (!trouble.empty()) return fail(std::move(trouble));
    }
    if (Clock::now() - lastProgress >= stallLimit_) return fail("the encoder has stopped taking input");
  }
}

bool PipePump::drain() { return !failed() && waitUntilQueued(0); }

}  // namespace amber::host
