/*
 * Runs an encoder as a child process and reports how it ended. Spawn makes two pipes and an error
 * log, starts the program on the read ends and keeps the write ends in the object it returns. The
 * caller feeds those, closes them so that the encoder meets the end of its input, then calls wait,
 * which quotes the error log when the encode failed. pid_ ties the methods together: it is
 * positive only while a child is still to be reaped, and wait and kill set it back to -1.
 */
#include "platform/host/outputs/encoder_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "platform/posix/spawn.h"

namespace amber::host {
namespace {

// Pipe ends the child receives are first moved up here, clear of the
// descriptors they become in the child (0, 2, 3).
constexpr int kFirstSafeFd = 10;
// Room in each pipe, so that a whole frame goes in one write when the
// encoder keeps up (the system may grant less; that only costs more writes).
constexpr int kPipeBytes = 1 << 20;
// How much of the encoder's error output a failure message quotes.
constexpr std::size_t kErrorTailLines = 3;

// Resets the variable too, so closing twice does nothing and cannot hit a descriptor number reused
// since.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Takes over fd: the original is closed even when the copy fails, so the caller owns only the
// result, which is 10 or higher, or -1.
int MoveUp(int fd) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstSafeFd);
  ::close(fd);
  return moved;
}

// An unnamed file for the child's error output.
int ScratchFile() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "amber-encoder-XXXXXX").string();
  if (ec) pattern = "/tmp/amber-encoder-XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  // With its name gone the file lasts only as long as a descriptor to it is open, so nothing is
  // left behind even after a crash.
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

std::unique_ptr<EncoderProcess> EncoderProcess::Spawn(const std::vector<std::string>& argv, std::string* error) {
  auto fail = [&](const std::string& what, int err) -> std::unique_ptr<EncoderProcess> {
    if (error) *error = what + (err != 0 ? std::string(": ") + std::strerror(err) : std::string());
    return nullptr;
  };
  if (argv.empty()) return fail("no encoder program given", 0);

  // From here an early return cleans up through the destructor, which closes whatever p holds; the
  // read ends belong to no object and are closed by hand.
  std::unique_ptr<EncoderProcess> p(new EncoderProcess);
  p->program_ = argv[0];
  int video[2] = {-1, -1};
  int audio[2] = {-1, -1};
  if (pipe2(video, O_CLOEXEC) != 0) return fail("cannot make a pipe for " + p->program_, errno);
  p->stdin_ = video[1];
  if (pipe2(audio, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(video[0]);
    return fail("cannot make a pipe for " + p->program_, err);
  }
  p->fd3_ = audio[1];
  int videoRead = MoveUp(video[0]);
  int audioRead = MoveUp(audio[0]);
  p->errorLog_ = ScratchFile();
  if (videoRead < 0 || audioRead < 0 || p->errorLog_ < 0) {
    const int err = errno;
    CloseFd(videoRead);
    CloseFd(audioRead);
    return fail("cannot set up the pipes for " + p->program_, err);
  }

  posix::SpawnRequest request;
  request.argv = argv;
  request.searchPath = true;
  request.descriptors = {{STDIN_FILENO, videoRead, {}, 0},
                         {STDOUT_FILENO, -1, "/dev/null", O_WRONLY},
                         {STDERR_FILENO, p->errorLog_, {}, 0},
                         {3, audioRead, {}, 0}};
  request.defaultSignals = {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT};
  request.ownProcessGroup = true;
  const posix::Spawned spawned = posix::Spawn(request);
  const int rc = spawned.error;
  const pid_t pid = spawned.pid;
  // The child has its own copies. While we held a read end, writing to an encoder that has died
  // would fill the pipe instead of failing with EPIPE.
  CloseFd(videoRead);
  CloseFd(audioRead);
  if (rc != 0) {
    if (rc == ENOENT) return fail(p->program_ + " was not found on the PATH", 0);
    return fail("cannot start " + p->program_, rc);
  }
  p->pid_ = pid;

  for (int fd : {p->stdin_, p->fd3_}) {
    fcntl(fd, F_SETPIPE_SZ, kPipeBytes);  // best effort
    // Changes the write ends only; each end of a pipe has its own flags, so the encoder's reads
    // still block.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }
  return p;
}

EncoderProcess::~EncoderProcess() {
  closeInputs();
  if (pid_ > 0) kill();
  CloseFd(errorLog_);
}

void EncoderProcess::closeInputs() {
  CloseFd(stdin_);
  CloseFd(fd3_);
}

void EncoderProcess::closePictureInput() { CloseFd(stdin_); }

bool EncoderProcess::wait(std::string* why, std::optional<std::chrono::milliseconds> limit,
                         const std::function<bool()>& stopRequested, std::chrono::milliseconds stopGrace) {
  if (pid_ <= 0) {
    if (why) *why = program_ + " is not running";
    return false;
  }
  int status = 0;
  pid_t r = 0;
  if (limit || stopRequested) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    if (limit) deadline = Clock::now() + *limit;
    bool stopSeen = false;
    while ((r = waitpid(pid_, &status, WNOHANG)) == 0 || (r < 0 && errno == EINTR)) {
      const auto now = Clock::now();
      if (!stopSeen && stopRequested && stopRequested()) {
        stopSeen = true;
        // A stop can only bring the deadline nearer: with 10 s left and a grace of 1000 ms it
        // becomes 1 s from now, with 300 ms left it stays.
        if (!deadline || *deadline > now + stopGrace) deadline = now + stopGrace;
      }
      if (deadline && now >= *deadline) {
        kill();
        if (why) *why = program_ + " did not end and was stopped";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else {
    while ((r = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  // The child is reaped, so its number may go to another process and must not be signalled again.
  pid_ = -1;
  if (r < 0) {
    if (why) *why = "lost track of " + program_ + ": " + std::strerror(errno);
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (why) {
    *why = WIFEXITED(status) ? program_ + " failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                             : program_ + " was ended by signal " + std::to_string(WTERMSIG(status));
    const std::string tail = errorOutputTail();
    if (!tail.empty()) *why += ": " + tail;
  }
  return false;
}

void EncoderProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

bool EncoderProcess::inTrouble() const {
  if (pid_ <= 0) return true;
  siginfo_t info{};
  // WNOWAIT leaves the exit status for wait() to collect. When nothing has ended the call also
  // returns 0, but with si_pid still zero, hence the comparison.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) return true;
  struct stat st{};
  return errorLog_ >= 0 && fstat(errorLog_, &st) == 0 && st.st_size > 0;
}

std::string EncoderProcess::errorOutputTail() const {
  if (errorLog_ < 0) return {};
  struct stat st{};
  if (fstat(errorLog_, &st) != 0 || st.st_size <= 0) return {};
  constexpr off_t kMaxBytes = 4096;
  // A log of 10000 bytes is read from 5904, so the first line may be cut short.
  const off_t from = st.st_size > kMaxBytes ? st.st_size - kMaxBytes : 0;
  std::string text(static_cast<std::size_t>(st.st_size - from), '\0');
  // pread leaves the file offset alone; the encoder shares it and would otherwise write on from
  // the wrong place.
  const ssize_t got = pread(errorLog_, text.data(), text.size(), from);
  if (got <= 0) return {};
  text.resize(static_cast<std::size_t>(got));

  // The last few non-empty lines, joined.
  std::vector<std::string_view> lines;
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t nl = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && line.rfind("Last message repeated", 0) != 0) lines.push_back(line);
  }
  std::string out;
  // Of five lines, those at 2, 3 and 4 are kept.
  const std::size_t first = lines.size() > kErrorTailLines ? lines.size() - kErrorTailLines : 0;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (!out.empty()) out += "; ";
    out += lines[i];
  }
  return out;
}

}  // namespace amber::host
