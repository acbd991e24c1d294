#pragma once
// What a directory holds, file by file (kind, permissions, size, contents),
// to compare before and after a run.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace amber::testing {

struct DirEntry {
  char kind = '?';  // f file, d directory, l symbolic link, p pipe, o other
  unsigned mode = 0;
  std::uintmax_t size = 0;
  std::size_t contents = 0;  // hash of a file's bytes, or of a link's target
  friend bool operator==(const DirEntry&, const DirEntry&) = default;
};

using DirSnapshot = std::map<std::string, DirEntry>;

// Every entry under `dir` (relative names), except those named in `leaveOut`.
inline DirSnapshot SnapshotDir(const std::filesystem::path& dir, const std::set<std::string>& leaveOut = {}) {
  namespace fs = std::filesystem;
  DirSnapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (leaveOut.contains(name)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    struct stat st{};
    if (lstat(it->path().c_str(), &st) != 0) continue;
    DirEntry e;
    e.mode = st.st_mode & 07777;
    if (S_ISREG(st.st_mode)) {
      e.kind = 'f';
      e.size = static_cast<std::uintmax_t>(st.st_size);
      std::ifstream in(it->path(), std::ios::binary);
      e.contents = std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(in), {}));
    } else if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
    } else if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      e.contents = std::hash<std::string>{}(fs::read_symlink(it->path()).string());
    } else if (S_ISFIFO(st.st_mode)) {
      e.kind = 'p';
    } else {
      e.kind = 'o';
    }
    snapshot[name] = e;
  }
  return snapshot;
}

// The names that differ between two snapshots, one per line, for a failure message.
inline std::string SnapshotDifferences(const DirSnapshot& before, const DirSnapshot& after) {
  std::ostringstream out;
  for (const auto& [name, e] : before) {
    auto it = after.find(name);
    if (it == after.end())
      out << "gone: " << name << "\n";
    else if (!(it->second == e))
      out << "changed: " << name << "\n";
  }
  for (const auto& [name, e] : after)
    if (!before.contains(name)) out << "new: " << name << "\n";
  return out.str();
}

}  // namespace amber::testing
