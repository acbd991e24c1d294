#include "platform/runtime/child_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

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

// Releases the spawn's attribute and file-action objects on every path.
struct SpawnSetup {
  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
  SpawnSetup() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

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

  SpawnSetup setup;
  // The signal handling the system had before we took it over.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigmask(&setup.attr, &noMask);
  // A group of its own: a stop reaches all it starts, and the terminal's
  // keys (Ctrl-C) reach only us, who hand them on.
  posix_spawnattr_setpgroup(&setup.attr, 0);
  posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  // Never reading the terminal, it is never stopped for reading it from the
  // background.
  posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, outputTheirs.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, outputTheirs.get(), STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, theirs.get(), guest::kChannelDescriptor);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Whatever else might be open without close-on-exec stays ours.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, guest::kChannelDescriptor + 1);
#endif

  std::vector<std::string> argStrings(args);
  std::vector<char*> argv;
  for (std::string& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = ChildEnvironment(environ, mayUseDisplay);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  child.error = posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (child.error != 0) return child;
  child.pid = pid;
  child.channel = std::move(ours);
  child.output = std::move(outputOurs);
  return child;
}

}  // namespace amber::runtime
