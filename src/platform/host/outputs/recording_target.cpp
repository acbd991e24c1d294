#include "platform/host/outputs/recording_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace amber::host {
namespace {

constexpr char kScratchSuffix[] = ".partial";

std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::optional<RecordingTarget::Container> ContainerFor(const std::string& ext) {
  if (ext == ".mp4" || ext == ".m4v" || ext == ".mov") return RecordingTarget::Container::Mp4;
  if (ext == ".mkv") return RecordingTarget::Container::Matroska;
  return std::nullopt;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

std::unique_ptr<RecordingTarget> RecordingTarget::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<RecordingTarget> {
    if (error) *error = "cannot record to " + path + ": " + why;
    return nullptr;
  };
  if (path.empty()) return fail("no file name");
  std::unique_ptr<RecordingTarget> t(new RecordingTarget);
  t->path_ = path;
  t->fileMode_ = NewFileMode();
  const std::optional<Container> byName = ContainerFor(LowerExtension(path));

  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail("it is a directory");
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
      t->streamed_ = true;
      t->container_ = byName.value_or(Container::Matroska);
      return t;
    }
    if (!S_ISREG(st.st_mode)) return fail("it is neither a file, a character device nor a pipe");
  } else if (errno != ENOENT) {
    return fail(std::strerror(errno));
  }
  if (!byName) return fail("cannot tell the video format from the name (use .mp4 or .mkv)");
  t->container_ = *byName;

  const std::filesystem::path target(path);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX" + kScratchSuffix)).string();
  const int fd = ::mkostemps(pattern.data(), static_cast<int>(sizeof kScratchSuffix - 1), O_CLOEXEC);
  if (fd < 0) return fail("cannot create a file in " + dir.string() + ": " + std::strerror(errno));
  ::close(fd);
  t->scratch_ = pattern;
  return t;
}

RecordingTarget::~RecordingTarget() {
  if (!committed_) discard();
}

bool RecordingTarget::commit(std::string* error) {
  if (streamed_) {
    committed_ = true;
    return true;
  }
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + " " + path_ + ": " + std::strerror(errno);
    discard();
    return false;
  };
  const int fd = ::open(scratch_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail("cannot reopen the encode of");
  const bool synced = ::fsync(fd) == 0;
  const int syncErrno = errno;
  ::close(fd);
  errno = syncErrno;
  if (!synced) return fail("cannot flush");
  if (::chmod(scratch_.c_str(), fileMode_) != 0) return fail("cannot set the permissions of");
  if (::rename(scratch_.c_str(), path_.c_str()) != 0) return fail("cannot move the finished encode to");
  committed_ = true;
  return true;
}

void RecordingTarget::discard() {
  if (!streamed_ && !scratch_.empty()) ::unlink(scratch_.c_str());
  scratch_.clear();
}

}  // namespace amber::host
