#include "platform/runtime/child_launch.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/posix/spawn.h"
#include "platform/runtime/guest_protocol.h"

extern char** environ;

namespace amber::runtime {
namespace {

// Our descriptors for the child are moved up here, clear of the numbers the
// child gets them under.
constexpr int kFirstPrivateDescriptor = 10;

Descriptor MovedUp(int fd) {
  if (fd < 0) return Descriptor();
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstPrivateDescriptor);
  close(fd);
  return Descriptor(moved);
}

bool SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

}  // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Descriptor::reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

std::vector<std::string> ChildEnvironment(char** environment, bool mayUseDisplay) {
  std::vector<std::string> env;
  for (char** e = environment; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name == guest::kChannelVariable) continue;
    if (!mayUseDisplay && (name == "DISPLAY" || name == "WAYLAND_DISPLAY")) continue;
    env.emplace_back(entry);
  }
  env.push_back(std::string(guest::kChannelVariable) + "=" + std::to_string(guest::kChannelDescriptor));
  return env;
}

LaunchedChild LaunchChild(const std::string& path, const std::vector<std::string>& args, bool mayUseDisplay) {
  LaunchedChild child;
  int channel[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
    child.error = errno;
    return child;
  }
  Descriptor ours = MovedUp(channel[0]);
  Descriptor theirs = MovedUp(channel[1]);
  int output[2] = {-1, -1};
  if (pipe2(output, O_CLOEXEC) != 0) {
    child.error = errno;
    return child;
  }
  Descriptor outputOurs = MovedUp(output[0]);
  Descriptor outputTheirs = MovedUp(output[1]);
  if (!ours.open() || !theirs.open() || !outputOurs.open() || !outputTheirs.open() ||
      !SetNonBlocking(ours.get()) || !SetNonBlocking(outputOurs.get())) {
    child.error = EMFILE;
    return child;
  }

  posix::SpawnRequest request;
  request.program = path;
  request.argv = args;
  const std::vector<std::string> environment = ChildEnvironment(environ, mayUseDisplay);
  request.environment = &environment;
  // Never reading the terminal, it is never stopped for reading it from the
  // background.
  request.descriptors = {{STDIN_FILENO, -1, "/dev/null", O_RDONLY},
                         {STDOUT_FILENO, outputTheirs.get(), {}, 0},
                         {STDERR_FILENO, outputTheirs.get(), {}, 0},
                         {guest::kChannelDescriptor, theirs.get(), {}, 0}};
  // Whatever else might be open without close-on-exec stays ours.
  request.closeFrom = guest::kChannelDescriptor + 1;
  // The signal handling the system had before we took it over.
  request.defaultSignals = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  // A group of its own: a stop reaches all it starts, and the terminal's
  // keys (Ctrl-C) reach only us, who hand them on.
  request.ownProcessGroup = true;
  const posix::Spawned spawned = posix::Spawn(request);
  child.error = spawned.error;
  if (child.error != 0) return child;
  child.pid = spawned.pid;
  child.channel = std::move(ours);
  child.output = std::move(outputOurs);
  return child;
}

}  // namespace amber::runtime
