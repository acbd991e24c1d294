#pragma once
// A private copy of the demo's run directory for one test, made the current
// directory, with COMSPEC naming its interpreter: the real program runs there
// as a child, so its renames and outputs stay inside the test.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/scratch_dir.h"
#include "support/trace_file.h"

#ifndef AMBER_RUN_DIR
#define AMBER_RUN_DIR AMBER_BINARY_DIR "/run"
#endif

namespace amber::testing {

class RunDirCopy {
 public:
  explicit RunDirCopy(const std::string& tag) : scratch_(tag), comspec_("COMSPEC", file("COMMAND")) {
    for (const auto& entry : std::filesystem::directory_iterator(AMBER_RUN_DIR))
      std::filesystem::copy(entry.path(), scratch_.path() / entry.path().filename(),
                            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
  }

  const std::filesystem::path& path() const { return scratch_.path(); }
  std::string file(const std::string& name) const { return (scratch_.path() / name).string(); }
  std::string program() const { return file("amber-horizon"); }
  ScopedEnv& comspec() { return comspec_; }

  // Runs the program with `args`, output (stdout and stderr) to output.txt
  // beside the copy, so that it is not part of the run directory.
  ChildResult run(std::vector<std::string> args, std::chrono::seconds limit = std::chrono::seconds(120)) {
    args.insert(args.begin(), program());
    return RunChild(args, outputFile(), limit);
  }
  // The same, the program started through `prefix` (setpriv, say).
  ChildResult runThrough(std::vector<std::string> prefix, const std::vector<std::string>& args,
                         std::chrono::seconds limit = std::chrono::seconds(120)) {
    prefix.push_back(program());
    prefix.insert(prefix.end(), args.begin(), args.end());
    return RunChild(prefix, outputFile(), limit);
  }
  std::string outputFile() const { return scratch_.path().string() + ".output.txt"; }
  std::string output() const {
    std::ifstream in(outputFile());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<TraceLine> trace(const std::string& name) const { return ReadTraceFile(file(name)); }

  ~RunDirCopy() {
    std::error_code ec;
    std::filesystem::remove(outputFile(), ec);
  }
  RunDirCopy(const RunDirCopy&) = delete;
  RunDirCopy& operator=(const RunDirCopy&) = delete;

 private:
  ScratchDir scratch_;
  ScopedEnv comspec_;
};

}  // namespace amber::testing
