#pragma once
// Runs a program as a child of the test, in the current directory, with its
// standard output and error going to one file, and gives its exit status.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace amber::testing {

struct ChildResult {
  bool ran = false;        // the program could be started
  bool ended = false;      // it ended by itself within the time allowed
  int exitStatus = -1;     // its exit status when it exited normally
  bool signalled = false;  // it was ended by a signal
};

// A hang guard, not a speed check: a child still running after `limit` is
// killed and reported as not ended.
inline ChildResult RunChild(const std::vector<std::string>& args, const std::string& outputFile,
                            std::chrono::seconds limit = std::chrono::seconds(60)) {
  ChildResult result;
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  result.ran = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.ended = true;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  result.signalled = WIFSIGNALED(status);
  return result;
}

}  // namespace amber::testing
