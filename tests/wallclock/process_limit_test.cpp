// The user's processes used up (a fork bomb under `ulimit -u`) while our
// viewer shows its pictures: the interpreter cannot rename it back, so the
// runtime does, and the run ends with the program's own exit code. The limit
// binds only a user other than root, so the run and the bomb run as
// "nobody" where the test runs as root (as CI does).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_dir_copy.h"
#include "support/trace_file.h"
#include "support/unprivileged.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

// How many processes the user has.
int ProcessesOf(uid_t user) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* d = readdir(proc)) {
    if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
    std::ifstream status(std::string("/proc/") + d->d_name + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) != 0) continue;
      if (std::stoul(line.substr(4)) == user) ++count;
      break;
    }
  }
  closedir(proc);
  return count;
}

// In a child just forked: at most `limit` processes for the user, then become
// that user (when we are root).
void LimitAndBecome(uid_t user, rlim_t limit) {
  const rlimit nproc{limit, limit};
  setrlimit(RLIMIT_NPROC, &nproc);
  if (geteuid() == 0 && user != 0) {
    setgroups(0, nullptr);
    if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(126);
  }
}

TEST(ProcessLimit, TheViewerGetsItsNameBackWhenNoProcessCanBeStarted) {
  AMBER_SKIP_UNDER_SANITIZERS();
  const uid_t user = geteuid() == 0 ? testing::kUnprivilegedId : geteuid();
  testing::RunDirCopy run("process-limit");
  fs::remove(run.path() / "orbix.dat");
  const std::string viewer = "#!/bin/sh\n: > viewer-started\nsleep 2\n";
  std::ofstream(run.path() / "orbix.dat") << viewer;
  fs::permissions(run.path() / "orbix.dat", fs::perms::all);
  testing::OpenToEveryone(run.path());
  std::ofstream(run.outputFile()) << "";
  fs::permissions(run.outputFile(), fs::perms::all);
  const rlim_t limit = static_cast<rlim_t>(ProcessesOf(user) + 20);

  const pid_t demo = fork();
  ASSERT_GE(demo, 0);
  if (demo == 0) {
    setpgid(0, 0);
    LimitAndBecome(user, limit);
    const int out = open(run.outputFile().c_str(), O_WRONLY | O_TRUNC);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    const std::string program = run.program();
    const std::string trace = run.file("trace.jsonl");
    execl(program.c_str(), program.c_str(), "--headless", "--quiet", "--seed", "1", "--from", "PictureShow", "--to",
          "PictureShow", "--trace", trace.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once the viewer runs, every process the user may still have is taken, and
  // taken again as soon as one ends.
  const auto deadline = Wall::now() + std::chrono::seconds(60);
  int status = 0;
  bool ended = false;
  while (!fs::exists(run.path() / "viewer-started") && !ended && Wall::now() < deadline) {
    ended = waitpid(demo, &status, WNOHANG) == demo;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (ended) GTEST_SKIP() << "the user's other programs took the processes before the viewer could start";
  const pid_t bomb = fork();
  ASSERT_GE(bomb, 0);
  if (bomb == 0) {
    setpgid(0, 0);
    LimitAndBecome(user, limit);
    alarm(60);
    for (;;) {
      const pid_t p = fork();
      if (p == 0) {
        alarm(60);
        for (;;) pause();
      }
      if (p < 0) usleep(100);
    }
  }
  while (!ended && Wall::now() < deadline) {
    ended = waitpid(demo, &status, WNOHANG) == demo;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(-bomb, SIGKILL);
  waitpid(bomb, nullptr, 0);
  if (!ended) {
    kill(-demo, SIGKILL);
    waitpid(demo, &status, 0);
  }

  ASSERT_TRUE(ended) << run.output();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the interlude tests no result: " << run.output();
  EXPECT_TRUE(fs::exists(run.path() / "orbix.dat")) << run.output();
  EXPECT_FALSE(fs::exists(run.path() / "gifs.exe"));
  bool ownRename = false;
  for (const testing::TraceLine& l : run.trace("trace.jsonl"))
    if (l["ev"] == "rename" && l["from"] == "gifs.exe" && l["result"] == "0") ownRename = true;
  std::printf("[ measured ] the name given back by %s\n", ownRename ? "the runtime itself" : "the interpreter");
}

}  // namespace
}  // namespace amber
