#pragma once
// A scratch run directory for the picture-viewer interlude on a headless PC:
// our interpreter as COMMAND, a viewer as orbix.dat (a stand-in, or the real
// one), COMSPEC naming the interpreter, and no display for anything that
// might want to open a window.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/runtime/runtime.h"
#include "screens/picture_show.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

#ifndef AMBER_RUN_DIR
#define AMBER_RUN_DIR AMBER_BINARY_DIR "/run"
#endif

namespace amber::testing {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& content, fs::perms mode) {
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, mode);
}

inline std::optional<std::string> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
constexpr fs::perms kPlain = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read;

// A stand-in viewer: notes in viewer.log under which name it ran and whether
// the data file was still there, then ends with `exit`.
inline std::string FakeViewer(const std::string& tag, const std::string& exit = "exit 0") {
  return "#!/bin/sh\n"
         "if [ -e orbix.dat ]; then state=present; else state=absent; fi\n"
         "printf '%s %s orbix.dat:%s\\n' '" +
         tag + "' \"$0\" \"$state\" >> viewer.log\n" + exit + "\n";
}

// The scratch run directory of one test: our interpreter as COMMAND, a viewer
// as orbix.dat, COMSPEC naming the interpreter, and no display for anything
// that might want to open a window.
struct RunDir {
  ScratchDir dir{"show"};
  ScopedEnv comspec{"COMSPEC", std::nullopt};
  ScopedEnv display{"DISPLAY", std::nullopt};
  ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  ScopedEnv videoDriver{"SDL_VIDEODRIVER", std::nullopt};
  std::string viewer = FakeViewer("viewer");
  std::string interpreter;

  RunDir() {
    interpreter = (dir.path() / "COMMAND").string();
    fs::copy_file(fs::path(AMBER_SOURCE_DIR) / "data" / "command.sh", interpreter);
    fs::permissions(interpreter, kExecutable);
    WriteFile(dir.path() / "orbix.dat", viewer, kExecutable);
    comspec.set(interpreter);
  }
  void setViewer(const std::string& content, fs::perms mode = kExecutable) {
    viewer = content;
    WriteFile(dir.path() / "orbix.dat", viewer, mode);
  }
  std::string viewerLog() const { return ReadFile(dir.path() / "viewer.log").value_or(""); }
};

// Runs the interlude the way the demo reaches it: after the plasma, in 320x200x256.
inline std::size_t RunPictureShow(TestPc& pc, machine::FrontEnd& log) {
  pc.machine().setFrontEnd(&log);
  pc.startGraphics();
  Registers regs;
  regs.ax = 0x0013;
  Intr(0x10, regs);
  const std::size_t from = pc.trace().events().size();
  PictureShow();
  pc.machine().setFrontEnd(nullptr);
  return from;
}

// The viewer the build made, in place of the stand-in.
inline void UseRealViewer(RunDir& run) {
  const auto built = ReadFile(fs::path(AMBER_RUN_DIR) / "orbix.dat");
  if (built) run.setViewer(*built);
}

}  // namespace amber::testing
