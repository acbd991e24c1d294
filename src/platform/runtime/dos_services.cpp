#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graph/dos_file_lookup.h"
#include "platform/runtime/child_run.h"
#include "platform/runtime/runtime_state.h"

namespace amber {

using runtime::CurrentRuntime;

namespace {

// DOS error codes the file and program services report.
constexpr std::int16_t kFileNotFound = 2;
constexpr std::int16_t kPathNotFound = 3;
constexpr std::int16_t kTooManyOpenFiles = 4;
constexpr std::int16_t kAccessDenied = 5;
constexpr std::int16_t kNotEnoughMemory = 8;
constexpr std::int16_t kFileExists = 80;

std::int16_t DosErrorFor(int err, std::string_view path) {
  switch (err) {
    case ENOENT: {
      // A missing directory on the way is "path not found".
      const auto slash = path.rfind('/');
      if (slash != std::string_view::npos && slash > 0) {
        struct stat st{};
        const std::string dir(path.substr(0, slash));
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
      }
      return kFileNotFound;
    }
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOMEM: return kNotEnoughMemory;
    default: return kAccessDenied;
  }
}

std::vector<std::string> SplitOnBlanks(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (const char ch : tail) {
    if (ch == ' ' || ch == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(ch);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::string GetEnv(std::string_view name) {
  machine::Machine& m = CurrentRuntime().machine();
  m.traceEvent("env", {{"name", name}});
  m.advance(m.costs().biosCall);
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

void SwapVectors() {
  runtime::Runtime& rt = CurrentRuntime();
  rt.swapVectors();
  rt.machine().advance(rt.machine().costs().biosCall);
}

std::int16_t Exec(std::string_view program, std::string_view commandTail) {
  machine::Machine& m = CurrentRuntime().machine();
  m.traceEvent("exec", {{"program", program}, {"tail", commandTail}});
  m.advance(m.costs().fileCall);
  if (program.empty()) return kFileNotFound;

  const std::string path(program);
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) return DosErrorFor(errno, path);
  if (!S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return kAccessDenied;

  std::vector<std::string> args = SplitOnBlanks(commandTail);
  args.insert(args.begin(), path);

  const runtime::ChildRunResult run = CurrentRuntime().runProgram(path, args);
  // A stop while the child ran ends the program now, as it would have at the
  // next refresh without the child.
  if (run.stopped) {
    if (!m.abandonRequested()) m.requestTermination();
    throw machine::TerminationRequest{};
  }
  return run.spawnError != 0 ? DosErrorFor(run.spawnError, path) : 0;
}

std::int16_t RenameFile(std::string_view from, std::string_view to) {
  machine::Machine& m = CurrentRuntime().machine();
  m.advance(m.costs().fileCall);
  const std::string oldName(from);
  const std::string newName(to);
  std::int16_t result = 0;
  struct stat st{};
  if (oldName.empty() || newName.empty()) {
    result = kFileNotFound;
  } else if (lstat(oldName.c_str(), &st) != 0) {
    result = DosErrorFor(errno, oldName);
  } else if (S_ISDIR(st.st_mode)) {
    result = kFileNotFound;
#ifdef RENAME_NOREPLACE
  } else if (renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0) {
    result = 0;
  } else if (errno != EINVAL && errno != ENOSYS) {
    result = errno == EEXIST ? kFileExists : DosErrorFor(errno, newName);
#endif
  } else if (lstat(newName.c_str(), &st) == 0) {
    // Where the file system cannot refuse it by itself: looked at first.
    result = kFileExists;
  } else if (rename(oldName.c_str(), newName.c_str()) != 0) {
    result = DosErrorFor(errno, newName);
  }
  m.traceEvent("rename", {{"from", from}, {"to", to}, {"result", static_cast<int>(result)}});
  return result;
}

bool FileExists(std::string_view name) {
  machine::Machine& m = CurrentRuntime().machine();
  m.advance(m.costs().fileCall);
  struct stat st{};
  return !name.empty() && lstat(std::string(name).c_str(), &st) == 0;
}

void WriteErrorLine(std::string_view text) { CurrentRuntime().reportProblem(text); }

void Assign(FileRec& file, std::string_view name) {
  file.handle = -1;
  file.name = std::string(name);
}

std::int16_t Reset(FileRec& file) {
  machine::Machine& m = CurrentRuntime().machine();
  m.advance(m.costs().fileCall);
  std::int16_t result = 0;
  // DOS found a name whatever its case; the host's spelling of it is opened.
  const std::string path = graph::FindDosPath(file.name).value_or(file.name);
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    result = DosErrorFor(errno, path);
  } else if (!S_ISREG(st.st_mode)) {
    // A directory: DOS refuses it. Anything else that is not a plain file (a
    // pipe, a terminal, a device) is refused the same way: reading one could
    // wait for ever.
    result = kAccessDenied;
  } else {
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // Read and write, as the program asks; where writing is refused (a file
    // marked read-only, another user's, a read-only disk) for reading only,
    // which is all the program ever does with it.
    int fd = open(path.c_str(), O_RDWR | kFlags);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
      fd = open(path.c_str(), O_RDONLY | kFlags);
    struct stat opened{};
    if (fd < 0) {
      result = DosErrorFor(errno, path);
    } else if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      // Replaced by something else since we looked.
      close(fd);
      result = kAccessDenied;
    } else {
      file.handle = fd;
    }
  }
  m.traceEvent("file", {{"name", std::string_view(file.name)}, {"result", static_cast<int>(result)}});
  return result;
}

void BlockRead(FileRec& file, void* buffer, std::uint16_t count, std::uint16_t& result) {
  machine::Machine& m = CurrentRuntime().machine();
  m.advance(m.costs().fileCall);
  if (file.handle < 0) RunError(103, "file not open (" + file.name + ")");
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = read(file.handle, out + got, count - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      RunError(100, "disk read error (" + file.name + ")");
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  result = static_cast<std::uint16_t>(got);
}

void Close(FileRec& file) {
  machine::Machine& m = CurrentRuntime().machine();
  m.advance(m.costs().fileCall);
  if (file.handle < 0) RunError(103, "file not open (" + file.name + ")");
  const int fd = file.handle;
  file.handle = -1;
  if (close(fd) != 0) RunError(103, "cannot close " + file.name);
}

}  // namespace amber
