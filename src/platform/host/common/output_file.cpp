#include "platform/host/common/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace amber::host {
namespace {

constexpr char kScratchSuffix[] = ".partial";
constexpr int kScratchSuffixLength = static_cast<int>(sizeof kScratchSuffix - 1);
// The dot, ".XXXXXX" and the suffix around the target's own name.
constexpr std::size_t kScratchDecoration = 1 + 7 + sizeof kScratchSuffix - 1;
constexpr std::size_t kNameMax = NAME_MAX;
constexpr std::size_t kStreamBuffer = std::size_t{1} << 16;

// Names through which the process reaches a descriptor it already holds:
// replacing the file behind one would leave the descriptor on the old file.
bool IsDescriptorAlias(const std::string& path) {
  return path == "/dev/stdout" || path == "/dev/stderr" || path.rfind("/dev/fd/", 0) == 0 ||
         path.rfind("/proc/", 0) == 0;
}

mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string ScratchPattern(const std::filesystem::path& target) {
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string name = target.filename().string();
  if (name.size() + kScratchDecoration > kNameMax) name.resize(kNameMax - kScratchDecoration);
  return (dir / ("." + name + ".XXXXXX" + kScratchSuffix)).string();
}

}  // namespace

bool OutputFile::fail(const std::string& why, std::string* error) {
  if (error) *error = "cannot write " + path_ + ": " + why;
  discard();
  return false;
}

bool OutputFile::open(const std::string& path, std::string* error, Replace replace) {
  return prepare(path, error, replace, true);
}

bool OutputFile::reserve(const std::string& path, std::string* error) {
  return prepare(path, error, Replace::Allowed, false);
}

bool OutputFile::prepare(const std::string& path, std::string* error, Replace replace, bool openIt) {
  discard();
  path_ = path;
  target_ = path;
  replace_ = replace;
  if (path.empty()) return fail("no file name", error);

  struct stat st{};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(std::strerror(errno), error);
  if (exists && S_ISDIR(st.st_mode)) return fail("it is a directory", error);
  if ((exists && !S_ISREG(st.st_mode)) || IsDescriptorAlias(path)) {
    straight_ = true;
    if (openIt) {
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd_ < 0) return fail(std::strerror(errno), error);
    }
    open_ = true;
    return true;
  }
  if (exists && replace == Replace::Never) return fail(std::strerror(EEXIST), error);
  // A file that may not be written is not replaced either.
  if (exists && ::access(path.c_str(), W_OK) != 0) return fail(std::strerror(errno), error);

  struct stat link{};
  if (exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      target_ = resolved;
      std::free(resolved);
    }
  }
  // A file written over keeps its permissions; a new one gets the usual ones.
  mode_ = exists ? static_cast<mode_t>(st.st_mode & 0777) : NewFileMode();
  std::string pattern = ScratchPattern(target_);
  const int fd = ::mkostemps(pattern.data(), kScratchSuffixLength, O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    std::filesystem::path dir = std::filesystem::path(target_).parent_path();
    return fail("cannot create a file in " + (dir.empty() ? std::string(".") : dir.string()) + ": " +
                    std::strerror(err),
                error);
  }
  scratch_ = pattern;
  if (openIt)
    fd_ = fd;
  else
    ::close(fd);
  open_ = true;
  return true;
}

std::FILE* OutputFile::stream() {
  if (stream_ == nullptr && fd_ >= 0) {
    stream_ = ::fdopen(fd_, "wb");
    if (stream_ != nullptr) std::setvbuf(stream_, nullptr, _IOFBF, kStreamBuffer);
  }
  return stream_;
}

void OutputFile::closeDescriptor() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  stream_ = nullptr;
  fd_ = -1;
}

bool OutputFile::complete(std::string* error) {
  if (completed_) return true;
  if (!isOpen()) return fail("the file is not open", error);
  int err = 0;
  if (stream_ != nullptr && (std::fflush(stream_) != 0 || std::ferror(stream_))) err = errno != 0 ? errno : EIO;
  if (!straight_ && err == 0) {
    // Written by another program: make its bytes durable through a
    // descriptor of our own.
    const int fd = fd_ >= 0 ? fd_ : ::open(scratch_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      err = errno;
    } else {
      if (::fsync(fd) != 0 || ::fchmod(fd, mode_) != 0) err = errno;
      if (fd != fd_) ::close(fd);
    }
  }
  if (stream_ != nullptr) {
    if (std::fclose(stream_) != 0 && err == 0) err = errno;
  } else if (fd_ >= 0) {
    if (::close(fd_) != 0 && err == 0) err = errno;
  }
  stream_ = nullptr;
  fd_ = -1;
  if (err != 0) return fail(std::strerror(err), error);
  completed_ = true;
  return true;
}

bool OutputFile::commit(std::string* error) {
  if (!complete(error)) return false;
  if (!straight_) {
    if (replace_ == Replace::Never) {
      if (::renameat2(AT_FDCWD, scratch_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) != 0) {
        // File systems without the flag: a hard link is just as exclusive.
        if (errno != EINVAL && errno != ENOSYS) return fail(std::strerror(errno), error);
        if (::link(scratch_.c_str(), target_.c_str()) != 0) return fail(std::strerror(errno), error);
        ::unlink(scratch_.c_str());
      }
    } else if (::rename(scratch_.c_str(), target_.c_str()) != 0) {
      return fail(std::strerror(errno), error);
    }
  }
  scratch_.clear();
  straight_ = false;
  completed_ = false;
  open_ = false;
  return true;
}

void OutputFile::discard() {
  closeDescriptor();
  if (!scratch_.empty()) ::unlink(scratch_.c_str());
  scratch_.clear();
  straight_ = false;
  completed_ = false;
  open_ = false;
}

}  // namespace amber::host
