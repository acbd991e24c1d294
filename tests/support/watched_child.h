#pragma once
// A program run as a child that the test watches while it runs: in a process
// group of its own (so that whatever it starts can be found again), with a
// pseudo-terminal as its standard input (so that what it does to a terminal
// shows), its output to a file. The test can signal it, look at the files it
// holds open and wait for its end; a child still running when the object goes
// is killed with its whole group.
#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

extern char** environ;

namespace amber::testing {

inline bool SameTerminalSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Whether a process exists and has not ended (a zombie has ended).
inline bool ProcessRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The processes of a process group that have not ended.
inline std::vector<pid_t> RunningProcessesOfGroup(pid_t group) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* d = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(d->d_name));
    if (pid <= 0) continue;
    std::ifstream stat(std::string("/proc/") + d->d_name + "/stat");
    std::string text;
    if (!std::getline(stat, text)) continue;
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    // After the name: state, parent, process group.
    char state = 0;
    int parent = 0, pgrp = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d %d", &state, &parent, &pgrp) == 3 && pgrp == group &&
        state != 'Z')
      found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// The processes other than this one whose working directory is `dir`: what
// is left of the programs a run started there.
inline std::vector<pid_t> ProcessesWorkingIn(const std::string& dir) {
  std::vector<pid_t> found;
  char wanted[4096];
  if (realpath(dir.c_str(), wanted) == nullptr) return found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* d = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(d->d_name));
    if (pid <= 0 || pid == getpid()) continue;
    char cwd[4096];
    const ssize_t n = readlink((std::string("/proc/") + d->d_name + "/cwd").c_str(), cwd, sizeof cwd - 1);
    if (n > 0 && std::string(cwd, static_cast<std::size_t>(n)) == wanted && ProcessRunning(pid)) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

class WatchedChild {
 public:
  WatchedChild(const std::vector<std::string>& args, const std::string& outputFile) {
    if (openpty(&terminal_, &terminalSide_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(terminalSide_, &terminalBefore_);
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, terminalSide_, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, terminal_);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    if (posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~WatchedChild() {
    if (pid_ > 0 && !ended_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (pid_ > 0) kill(-pid_, SIGKILL);  // anything of its group still there
    if (terminal_ >= 0) close(terminal_);
    if (terminalSide_ >= 0) close(terminalSide_);
  }
  WatchedChild(const WatchedChild&) = delete;
  WatchedChild& operator=(const WatchedChild&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Whether the child holds `path` open (looked up among its descriptors).
  bool holdsOpen(const std::string& path) const {
    const std::string dir = "/proc/" + std::to_string(pid_) + "/fd";
    DIR* fds = opendir(dir.c_str());
    if (fds == nullptr) return false;
    bool found = false;
    while (const dirent* d = readdir(fds)) {
      char target[4096];
      const ssize_t n = readlink((dir + "/" + d->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == path) found = true;
    }
    closedir(fds);
    return found;
  }

  // Waits (a hang guard, not a speed check) until `condition` holds while the
  // child runs. False if the child ended first or the time ran out.
  bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      if (reap(WNOHANG)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  void signal(int sig) const { kill(pid_, sig); }

  // Waits for the child's end, calling `meanwhile` between looks; a child
  // still running after `limit` is killed and reported as not ended.
  ChildResult waitForEnd(std::chrono::seconds limit = std::chrono::seconds(60),
                         const std::function<void()>& meanwhile = {}) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended_ && std::chrono::steady_clock::now() < deadline) {
      if (meanwhile) meanwhile();
      if (!reap(WNOHANG)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!ended_) {
      kill(-pid_, SIGKILL);
      reap(0);
      result_.ended = false;
    }
    return result_;
  }

  // The terminal settings are as they were before the child started.
  bool terminalUnchanged() const {
    termios now{};
    tcgetattr(terminalSide_, &now);
    return SameTerminalSettings(terminalBefore_, now);
  }

 private:
  bool reap(int options) {
    if (ended_) return true;
    int status = 0;
    if (waitpid(pid_, &status, options) != pid_) return false;
    ended_ = true;
    result_.ran = true;
    result_.ended = true;
    if (WIFEXITED(status)) result_.exitStatus = WEXITSTATUS(status);
    result_.signalled = WIFSIGNALED(status);
    return true;
  }

  pid_t pid_ = -1;
  int terminal_ = -1;
  int terminalSide_ = -1;
  termios terminalBefore_{};
  bool ended_ = false;
  ChildResult result_;
};

}  // namespace amber::testing
