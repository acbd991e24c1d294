// Standard output a pipe nobody reads while a program the demo runs keeps
// printing: the run blocks on its console's copy, as any program would, yet a
// stop signal ends it through its exit path, the viewer's name given back.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/spawn.h"
#include "support/run_dir_copy.h"
#include "support/watched_child.h"
#include "wallclock/wall_clock_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

TEST(FullStandardOutput, AStopEndsTheRunWhateverStandardOutputDoes) {
  AMBER_SKIP_UNDER_SANITIZERS();
  testing::RunDirCopy run("full-stdout");
  const std::string chatty = "#!/bin/sh\nwhile :; do echo 'ORBIX: still looking for pictures'; done\n";
  fs::remove(run.path() / "orbix.dat");
  std::ofstream(run.path() / "orbix.dat") << chatty;
  fs::permissions(run.path() / "orbix.dat", fs::perms::owner_all);

  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix::SpawnRequest request;
  request.argv = {run.program(), "--headless", "--quiet", "--seed", "1", "--from", "PictureShow", "--to",
                  "PictureShow"};
  request.descriptors = {{STDIN_FILENO, -1, "/dev/null", O_RDONLY},
                         {STDOUT_FILENO, out[1], {}, 0},
                         {STDERR_FILENO, -1, run.outputFile(), O_WRONLY | O_CREAT | O_TRUNC}};
  const posix::Spawned demo = posix::Spawn(request);
  close(out[1]);
  ASSERT_EQ(demo.error, 0);

  // Until the pipe is full and the run waits on it: what is queued has not
  // grown for a while (a hang guard, not a speed check).
  int queued = 0;
  int still = 0;
  for (int i = 0; i < 30000 && still < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int now = 0;
    ioctl(out[0], FIONREAD, &now);
    still = now == queued && now >= 32768 ? still + 1 : 0;
    queued = now;
  }
  ASSERT_EQ(still, 300) << "standard output never filled";

  const auto stopped = Wall::now();
  kill(demo.pid, SIGTERM);
  int status = 0;
  bool ended = false;
  while (!ended && Wall::now() - stopped < std::chrono::seconds(20)) {
    ended = waitpid(demo.pid, &status, WNOHANG) == demo.pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double tookMs = std::chrono::duration<double, std::milli>(Wall::now() - stopped).count();
  if (!ended) {
    kill(-demo.pid, SIGKILL);
    waitpid(demo.pid, &status, 0);
  }
  close(out[0]);
  std::printf("[ measured ] the stop ended the run %.0f ms after the signal\n", tookMs);

  ASSERT_TRUE(ended) << "the run waited on its standard output";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255) << run.output();
  EXPECT_TRUE(fs::exists(run.path() / "orbix.dat")) << "the viewer has its name back";
  EXPECT_FALSE(fs::exists(run.path() / "gifs.exe"));
  EXPECT_EQ(testing::ProcessesWorkingIn(run.path().string()), std::vector<pid_t>{});
}

}  // namespace
}  // namespace amber
