#pragma once
// The programs the demo runs, for a host that cannot start processes (the web
// page): the run directory's command interpreter and picture viewer, run in
// this process in their place. The interpreter does what data/command.sh
// does (REN, and a program of the current directory, with the same messages
// on the console); the viewer is our own (tools/viewer), its slideshow on the
// emulated PC's screen through the guest screen protocol, each request served
// as it is made.
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/runtime_state.h"

namespace amber {

// The first line of a file that stands for an in-page program: this, then the
// program's name.
inline constexpr std::string_view kInPageProgramMark = "#!amber-in-page ";

// Writes the interpreter (COMMAND) and the viewer (orbix.dat) into
// `directory` as files that stand for them, executable, and makes them what
// Exec runs on rt. False, with the reason, when a file cannot be written.
bool InstallInPagePrograms(runtime::Runtime& rt, const std::string& directory, std::string* error);

// Exec's way to run a program on rt where there are no processes: the program
// file's mark says which of ours it is; a file that stands for none of them
// does not start (ENOEXEC).
runtime::ChildRunResult RunInPageProgram(runtime::Runtime& rt, const std::string& path,
                                         const std::vector<std::string>& args);

}  // namespace amber
