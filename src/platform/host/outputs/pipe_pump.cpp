#include "platform/host/outputs/pipe_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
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

// Spare buffers kept for the next chunks, so that a stream of pictures of one
// size comes out of the same few blocks of memory.
constexpr std::size_t kSpares = 4;
// Chunks in a pipe are looked at (which holds up the reader a moment) when a
// new chunk needs memory, or when this many have gathered.
constexpr std::size_t kMostInPipe = 64;

// One non-blocking write, by reference: the pipe takes the pages of `data`
// themselves. `error` gets the reason when it fails.
Write WriteSome(int fd, const std::uint8_t* data, std::size_t size, std::size_t& done, int& error) {
  SigpipeBlocked guard;
  iovec part{const_cast<std::uint8_t*>(data + done), size - done};
  const ssize_t n = ::vmsplice(fd, &part, 1, SPLICE_F_NONBLOCK);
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

PipePump::PipePump(int pictureFd, int soundFd) {
  picture_.fd = pictureFd;
  picture_.what = "picture";
  sound_.fd = soundFd;
  sound_.what = "sound";
}

bool PipePump::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

bool PipePump::flush(Stream& s) {
  if (s.fd < 0) return s.chunks.empty() || fail(std::string("the ") + s.what + " pipe was closed with bytes to go");
  int err = 0;
  // A pipe found full is asked first whether it has room again, which does
  // not hold up the reader as a write does.
  if (s.full && !s.chunks.empty()) {
    pollfd room{s.fd, POLLOUT, 0};
    if (::poll(&room, 1, 0) == 0) return true;
  }
  s.full = false;
  while (!s.chunks.empty()) {
    std::vector<std::uint8_t>& front = s.chunks.front();
    const std::size_t before = s.sentOfFront;
    const Write r = WriteSome(s.fd, front.data(), front.size(), s.sentOfFront, err);
    s.queued -= s.sentOfFront - before;
    s.putInPipe += s.sentOfFront - before;
    if (r == Write::Full) {
      s.full = true;
      break;
    }
    if (r == Write::Failed)
      return fail(err == EPIPE ? std::string("the encoder stopped taking its ") + s.what
                               : std::string("cannot write the ") + s.what + " to the encoder: " + std::strerror(err));
    if (s.sentOfFront == front.size()) {
      s.inPipe.push_back({s.putInPipe, std::move(front)});
      s.chunks.pop_front();
      s.sentOfFront = 0;
    }
  }
  if (s.inPipe.size() > kMostInPipe) release(s);
  return true;
}

void PipePump::release(Stream& s) {
  if (s.inPipe.empty() || s.fd < 0) return;
  int unread = 0;
  if (::ioctl(s.fd, FIONREAD, &unread) != 0) return;
  const std::uint64_t read = s.putInPipe - static_cast<std::uint64_t>(unread);
  while (!s.inPipe.empty() && s.inPipe.front().end <= read) {
    if (s.spare.size() < kSpares) s.spare.push_back(std::move(s.inPipe.front().chunk));
    s.inPipe.pop_front();
  }
}

bool PipePump::send(Stream& s, const std::uint8_t* data, std::size_t size) {
  if (failed()) return false;
  if (size > 0) {
    // A spare block big enough, or new memory.
    std::vector<std::uint8_t> chunk;
    auto fitting = [&] {
      return std::find_if(s.spare.begin(), s.spare.end(), [&](const auto& v) { return v.capacity() >= size; });
    };
    if (fitting() == s.spare.end()) release(s);
    const auto fits = fitting();
    if (fits != s.spare.end()) {
      chunk = std::move(*fits);
      s.spare.erase(fits);
    }
    chunk.assign(data, data + size);
    s.chunks.push_back(std::move(chunk));
    s.queued += size;
  }
  if (!flush(s)) return false;
  Stream& other = &s == &picture_ ? sound_ : picture_;
  if (!flush(other)) return false;
  return queuedBytes() <= queueLimit_ || waitUntilQueued(queueLimit_);
}

bool PipePump::sendPicture(const std::uint8_t* data, std::size_t size) { return send(picture_, data, size); }
bool PipePump::sendSound(const std::uint8_t* data, std::size_t size) { return send(sound_, data, size); }

bool PipePump::waitUntilQueued(std::size_t limit, Until until) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point lastProgress = Clock::now();
  auto unread = [this] { return picture_.inPipe.size() + sound_.inPipe.size(); };
  for (;;) {
    const std::size_t before = queuedBytes();
    const std::size_t unreadBefore = unread();
    if (!flush(picture_) || !flush(sound_)) return false;
    release(picture_);
    release(sound_);
    const bool done = until == Until::Queued        ? queuedBytes() <= limit
                      : until == Until::PicturesRead ? picture_.queued == 0 && picture_.inPipe.empty()
                                                     : queuedBytes() == 0 && unread() == 0;
    if (done) return true;
    if (queuedBytes() < before || unread() < unreadBefore) lastProgress = Clock::now();
    pollfd fds[2];
    nfds_t n = 0;
    for (Stream* s : {&picture_, &sound_})
      if (s->queued > 0) fds[n++] = {s->fd, POLLOUT, 0};
    // Nothing can be written: the reader's progress shows only in the pipes
    // emptying, so look again soon.
    auto slice = troubleCheck_ ? std::min(checkEvery_, stallLimit_) : stallLimit_;
    if (n == 0) slice = std::min(slice, std::chrono::milliseconds(1));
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

bool PipePump::drain() { return !failed() && waitUntilQueued(0, Until::AllRead); }
bool PipePump::drainPictures() { return !failed() && waitUntilQueued(0, Until::PicturesRead); }

}  // namespace amber::host
