// What the programs the demo runs inherit from it: none of its own files.
// Every output the program writes (trace, WAV, FM capture, screenshots, the
// recording and its encoder's pipes and log) is opened closed-on-exec, so the
// picture viewer, run in the middle of a run that writes all of them, holds
// none of them open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/run_dir_copy.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;

// A viewer that lists what its descriptors lead to, then ends.
constexpr const char* kListingViewer =
    "#!/bin/sh\n"
    "for f in /proc/$$/fd/*; do printf '%s -> %s\\n' \"${f##*/}\" \"$(readlink \"$f\")\"; done > viewer-fds.txt\n";

TEST(InheritedDescriptors, TheViewerHoldsNoneOfTheRunsOwnFiles) {
  RunDirCopy run("inherited");
  const fs::path viewer = run.path() / "orbix.dat";
  fs::remove(viewer);
  std::ofstream(viewer) << kListingViewer;
  fs::permissions(viewer, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);

  std::vector<std::string> args = {"--headless", "--seed", "1", "--from", "PlasmaScene", "--to", "PictureShow",
                                   "--trace", run.file("t.jsonl"), "--wav", run.file("a.wav"), "--opl-capture",
                                   run.file("c.dro"), "--screenshot-at", "80000:" + run.file("before.png"),
                                   "--screenshot-at", "100000:" + run.file("after.png")};
  const bool record = testing::ProgramOnPath("ffmpeg").has_value();
  if (record) args.insert(args.end(), {"--record", run.file("v.mkv")});
  const auto result = run.run(args, std::chrono::seconds(180));
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitStatus, 0) << run.output();

  std::ifstream listing(run.path() / "viewer-fds.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty()) << "the viewer did not run";
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    for (const char* ours : {"t.jsonl", "a.wav", "c.dro", ".png", "v.mkv", ".partial", "amber-encoder"})
      EXPECT_EQ(line.find(ours), std::string::npos) << "the viewer inherited " << ours;
  }
}

}  // namespace
}  // namespace amber
