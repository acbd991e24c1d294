/*
 * Watches and ends a child's process group. The leader is checked with waitid and the other
 * members through /proc, and waiting polls both. Ending goes from SIGTERM to SIGKILL if needed,
 * and reaping the leader comes last, since until then its pid, which is also the group's number,
 * stays taken.
 */
#include "platform/runtime/child_group.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace amber::runtime {

bool GroupHasRunningMembers(pid_t group) {
  DIR* proc = opendir("/proc");
  // Without /proc only the leader can be observed.
  if (proc == nullptr) return false;
  bool found = false;
  while (const dirent* d = readdir(proc)) {
    if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + d->d_name + "/stat";
    std::FILE* f = std::fopen(path.c_str(), "re");
    // The process may have ended since the directory was read.
    if (f == nullptr) continue;
    char text[512];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // After the command name in parentheses: state, parent, process group.
    const char* close = std::strrchr(text, ')');
    char state = 0;
    int parent = 0;
    int pgrp = 0;
    // A command name may itself hold a parenthesis, hence the search for the last one: "42 (a) b)
    // S 7 40" leaves "S 7 40", a sleeping process in group 40.
    if (close != nullptr && std::sscanf(close + 1, " %c %d %d", &state, &parent, &pgrp) == 3 && pgrp == group &&
        state != 'Z' && state != 'X') {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

bool ChildGroup::leaderEnded() const {
  if (reaped_) return true;
  siginfo_t info{};
  // WNOWAIT leaves the leader unreaped. With WNOHANG a leader still running gives success and
  // si_pid 0, so the comparison fails; ECHILD means there is no such child left to wait for.
  if (waitid(P_PID, static_cast<id_t>(leader_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno == ECHILD;
  return info.si_pid == leader_;
}

bool ChildGroup::anythingRunning() const { return !leaderEnded() || GroupHasRunningMembers(leader_); }

bool ChildGroup::waitUntilGone(std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto pause = std::chrono::microseconds(200);
  while (anythingRunning()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    // Pauses double from 0.2 ms to 12.8 ms, so a quick end is noticed early and a slow one costs
    // few scans of /proc.
    if (pause < std::chrono::milliseconds(10)) pause *= 2;
  }
  return true;
}

void ChildGroup::end() {
  // A pid of 0 or -1 would make kill reach our own group or nearly every process.
  if (reaped_ || leader_ <= 0) return;
  if (anythingRunning()) {
    // The leader counts too, should it have left its group.
    killpg(leader_, SIGTERM);
    kill(leader_, SIGTERM);
    // A stopped process takes its SIGTERM only once it runs again.
    killpg(leader_, SIGCONT);
    if (!waitUntilGone(kGrace)) {
      killpg(leader_, SIGKILL);
      kill(leader_, SIGKILL);
      waitUntilGone(std::chrono::seconds(5));
    }
  }
  int status = 0;
  // Only an interrupted wait is repeated. Afterwards the number may be reused, so `reaped_` stops
  // later calls from signalling it.
  while (waitpid(leader_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
}

}  // namespace amber::runtime
