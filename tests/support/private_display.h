#pragma once
// A private virtual X server (Xvfb) for one test, on a display number of its
// own, with DISPLAY pointing at it for the test's lifetime. Its screen is
// 1280x1024 at depth 24 unless another is asked for ("640x480x16").
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

extern char** environ;

namespace amber::testing {

inline std::optional<std::string> ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
}

class PrivateDisplay {
 public:
  explicit PrivateDisplay(std::string screen = "1280x1024x24")
      : screen_(std::move(screen)), display_("DISPLAY", std::nullopt), wayland_("WAYLAND_DISPLAY", std::nullopt) {
    const auto binary = ProgramOnPath("Xvfb");
    if (!binary) return;
    // Display numbers in a high, scattered range, so that parallel tests and
    // other servers rarely meet; Xvfb refuses a number in use.
    std::uint32_t seed = static_cast<std::uint32_t>(getpid()) * 2246822519u;
    for (int attempt = 0; attempt < 40 && name_.empty(); ++attempt) {
      seed = seed * 1664525u + 1013904223u;
      const int n = 3300 + static_cast<int>((seed >> 8) % 3000);
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
          std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      if (start(*binary, n)) name_ = ":" + std::to_string(n);
    }
    if (!name_.empty()) display_.set(name_);
  }
  ~PrivateDisplay() { stop(); }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  static bool Available() { return ProgramOnPath("Xvfb").has_value(); }
  bool running() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // Ends the server now, as a server that goes away under its clients does.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Runs Xvfb on display n; true once it says (-displayfd) that it listens.
  bool start(const std::string& binary, int n) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = {binary, ":" + std::to_string(n), "-displayfd", std::to_string(fds[1]),
                                     "-screen", "0", screen_, "-noreset", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string said;
    pollfd p{fds[0], POLLIN, 0};
    while (pid > 0 && poll(&p, 1, 15000) > 0) {
      char buf[16];
      const ssize_t got = read(fds[0], buf, sizeof buf);
      if (got <= 0) break;
      said.append(buf, static_cast<std::size_t>(got));
      if (said.find('\n') != std::string::npos) break;
    }
    close(fds[0]);
    if (pid > 0 && said == std::to_string(n) + "\n") {
      pid_ = pid;
      return true;
    }
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    return false;
  }

  std::string screen_;
  ScopedEnv display_;
  ScopedEnv wayland_;
  std::string name_;
  pid_t pid_ = -1;
};

}  // namespace amber::testing
