/*
 * Runs programs inside this process, using small marked text files in place of real executables.
 * InstallInPagePrograms writes the two files and registers RunInPageProgram with the runtime; when
 * called, that function reads the file's mark and starts the interpreter or the viewer. The
 * interpreter can start marked files itself, so it may lead to the viewer or to a nested
 * interpreter. Messages go to the runtime's console and pictures to its machine's screen.
 */
#include "in_page_programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "guest_channel.h"
#include "guest_slide_screen.h"
#include "pictures.h"
#include "platform/runtime/guest_protocol.h"
#include "platform/runtime/guest_screen.h"
#include "slideshow.h"

namespace amber {
namespace {

constexpr std::string_view kInterpreter = "COMMAND";
constexpr std::string_view kViewer = "ORBIX";

// The in-page program a file stands for ("" for none), from its first line.
std::string MarkOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A first line of "#!amber-in-page ORBIX" yields "ORBIX"; a line shorter than the mark does not
  // match and yields "".
  if (!in || !std::getline(in, line) || line.compare(0, kInPageProgramMark.size(), kInPageProgramMark) != 0) return "";
  return line.substr(kInPageProgramMark.size());
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A name in the current directory: not empty, no path, not "." or "..".
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\\') == std::string_view::npos;
}

bool Exists(const std::string& name) {
  struct stat st{};
  // lstat looks at the link itself, so a symbolic link whose target is gone still counts as an
  // existing name. The two tests below use stat and follow links.
  return lstat(name.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& name) {
  struct stat st{};
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& name) {
  struct stat st{};
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Executables start with an ELF header or with "#!".
bool IsProgramFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  char magic[4] = {};
  in.read(magic, sizeof magic);
  // A file may be shorter than four bytes, so the count read decides which test applies. The
  // marked files pass through their "#!".
  const auto got = in.gcount();
  if (got >= 2 && magic[0] == '#' && magic[1] == '!') return true;
  return got == 4 && magic[0] == '\x7f' && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

void RunViewer(runtime::Runtime& rt);

// The interpreter: `/C REN OLD NEW` and `/C NAME [ARGS...]`, as data/command.sh.
// What it says goes to the console, as a child's output does.
class Interpreter {
 public:
  explicit Interpreter(runtime::Runtime& rt) : rt_(rt) {}

  void run(const std::vector<std::string>& args) {
    // args[0] is the program's own name, as in argv, so the switch is at index 1.
    if (args.size() < 2 || Lower(args[1]) != "/c") return say("Usage: COMMAND /C command [arguments]");
    if (args.size() == 2) return;
    // At least three arguments are present here, so begin() + 3 is never past the end. COMMAND /C
    // REN A B leaves A and B.
    const std::vector<std::string> rest(args.begin() + 3, args.end());
    const std::string command = Lower(args[2]);
    if (command == "ren" || command == "rename")
      rename(rest);
    else
      runProgram(args[2], rest);
  }

 private:
  void say(std::string_view line) { rt_.write(std::string(line) + "\n"); }

  void rename(const std::vector<std::string>& names) {
    if (names.size() < 2) return say("Required parameter missing");
    if (names.size() > 2) return say("Too many parameters - " + names[2]);
    if (!IsPlainName(names[0]) || !IsPlainName(names[1])) return say("Invalid parameter");
    if (IsDirectory(names[0]) || !Exists(names[0])) return say("File not found");
    // Must come before the rename, which on POSIX replaces an existing file without a word.
    // Renaming a file to its own name ends here too.
    if (Exists(names[1])) return say("Duplicate file name or file not found");
    if (std::rename(names[0].c_str(), names[1].c_str()) != 0) say("Access denied");
  }

  void runProgram(const std::string& name, const std::vector<std::string>& args) {
    if (!IsPlainName(name)) return say("Bad command or file name");
    std::string program;
    // The exact name goes first. Extensions are tried only for a name without a dot: "gifs" can
    // find gifs.exe, but "gifs.x" is looked up only as it stands.
    if (IsRegularFile(name)) {
      program = name;
    } else if (name.find('.') == std::string::npos) {
      for (const char* extension : {".com", ".exe", ".COM", ".EXE"}) {
        if (IsRegularFile(name + extension)) {
          program = name + extension;
          break;
        }
      }
    }
    if (program.empty()) return say("Bad command or file name");
    if (access(program.c_str(), X_OK) != 0) return say("Access denied");
    if (!IsProgramFile(program)) return say("Error in EXE file");
    // The page runs only its own programs.
    const std::string mark = MarkOf(program);
    if (mark == kViewer) return RunViewer(rt_);
    if (mark == kInterpreter) {
      // Rebuilds the argument list with the program's name in front, because run() expects /C at
      // index 1.
      std::vector<std::string> inner{program};
      inner.insert(inner.end(), args.begin(), args.end());
      return Interpreter(rt_).run(inner);
    }
    say("Error in EXE file");
  }

  runtime::Runtime& rt_;
};

void RunViewer(runtime::Runtime& rt) {
  runtime::GuestScreen screen(rt.machine());
  // Each call carries one framed request and gets its reply at once; an incomplete frame gets an
  // empty reply. The lambda holds screen by reference, so screen is declared before the channel
  // and outlives it.
  auto channel = orbix::GuestChannel::InProcess([&screen](const std::vector<std::uint8_t>& framed) {
    guest::MessageFramer framer;
    framer.add(framed.data(), framed.size());
    const auto request = framer.next();
    return request ? screen.serve(*request) : std::vector<std::uint8_t>{};
  });
  orbix::GuestSlideScreen slides(channel);
  orbix::RunSlideshow(slides, orbix::Pictures());
  // The viewer has ended: its channel closes, as a child's does when it exits.
  if (screen.requests() > 0) screen.closed();
}

bool WriteProgram(const std::string& path, std::string_view name, std::string_view what, std::string* error) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << kInPageProgramMark << name << "\n" << what << "\n";
    if (!out) {
      if (error) *error = "cannot write " + path;
      return false;
    }
  }
  // The execute bit matters: the interpreter refuses a program without it as "Access denied".
  if (chmod(path.c_str(), 0755) != 0) {
    if (error) *error = "cannot make " + path + " executable";
    return false;
  }
  return true;
}

}  // namespace

bool InstallInPagePrograms(runtime::Runtime& rt, const std::string& directory, std::string* error) {
  // An empty directory stays empty, so the files land in the current one; "run" becomes "run/".
  const std::string dir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  if (!WriteProgram(dir + "COMMAND", kInterpreter, "The command interpreter, run by the page.", error)) return false;
  if (!WriteProgram(dir + "orbix.dat", kViewer, "The picture viewer, run by the page.", error)) return false;
  // A run broken off during the interlude may have left the viewer under its other name.
  std::remove((dir + "gifs.exe").c_str());
  // Reached only when both files are written, so a failed install leaves the runner as it was.
  rt.setProgramRunner(&RunInPageProgram);
  return true;
}

runtime::ChildRunResult RunInPageProgram(runtime::Runtime& rt, const std::string& path,
                                         const std::vector<std::string>& args) {
  // spawnError is set only when nothing was started. A program that ran leaves the result at its
  // defaults, even if the interpreter printed an error.
  runtime::ChildRunResult result;
  if (!Exists(path)) {
    result.spawnError = ENOENT;
    return result;
  }
  const std::string mark = MarkOf(path);
  if (mark == kInterpreter)
    Interpreter(rt).run(args);
  else if (mark == kViewer)
    RunViewer(rt);
  else
    result.spawnError = ENOEXEC;
  return result;
}

}  // namespace amber
