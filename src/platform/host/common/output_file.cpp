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

std::string DirectoryOf(const std::string& target) {
  const std::filesystem::path dir = std::filesystem::path(target).parent_path();
  return dir.empty() ? std::string(".") : dir.string();
}

std::string ScratchPattern(const std::string& target) {
  std::string name = std::filesystem::path(target).filename().string();
  if (name.size() + kScratchDecoration > kNameMax) name.resize(kNameMax - kScratchDecoration);
  return (std::filesystem::path(DirectoryOf(target)) / ("." + name + ".XXXXXX" + kScratchSuffix)).string();
}

std::string CannotCreateIn(const std::string& target, int err) {
  return "cannot create a file in " + DirectoryOf(target) + ": " + std::strerror(err);
}

// What a name leads to, and whether a file may be written under it: the one
// look at the name that opening, reserving and the up-front check share.
struct Place {
  bool exists = false;
  struct stat st{};
  bool straight = false;
  std::string target;  // the file a scratch file replaces
};

bool Examine(const std::string& path, OutputFile::Replace replace, Place& place, std::string& why) {
  if (path.empty()) {
    why = "no file name";
    return false;
  }
  place.target = path;
  place.exists = ::stat(path.c_str(), &place.st) == 0;
  if (!place.exists && errno != ENOENT) {
    why = std::strerror(errno);
    return false;
  }
  if (place.exists && S_ISDIR(place.st.st_mode)) {
    why = "it is a directory";
    return false;
  }
  if ((place.exists && !S_ISREG(place.st.st_mode)) || IsDescriptorAlias(path)) {
    place.straight = true;
    return true;
  }
  if (place.exists && replace == OutputFile::Replace::Never) {
    why = std::strerror(EEXIST);
    return false;
  }
  // A file that may not be written is not replaced either.
  if (place.exists && ::access(path.c_str(), W_OK) != 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat link{};
  if (place.exists && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
      place.target = resolved;
      std::free(resolved);
    }
  }
  return true;
}

}  // namespace

bool OutputFile::CheckPlace(const std::string& path, std::string* error) {
  Place place;
  std::string why;
  if (!Examine(path, Replace::Allowed, place, why)) {
    if (error) *error = "cannot write " + path + ": " + why;
    return false;
  }
  if (place.straight) {
    // A device or a pipe is opened as it is; whether it takes the bytes
    // shows only then (a FIFO's open waits for its reader).
    if (place.exists && ::access(path.c_str(), W_OK) != 0) {
      if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  // The scratch file is made in the target's directory.
  if (::access(DirectoryOf(place.target).c_str(), W_OK | X_OK) != 0) {
    if (error) *error = "cannot write " + path + ": " + CannotCreateIn(place.target, errno);
    return false;
  }
  return true;
}

bool OutputFile::fail(const std::string& why, std::string* error) {
  std::string message = "cannot write " + path_ + ": " + why;
  discard();
  if (!leftBehind_.empty()) {
    message += "; " + leftBehind_;
    leftBehind_.clear();
  }
  if (error) *error = message;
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
  replace_ = replace;
  leftBehind_.clear();
  Place place;
  std::string why;
  if (!Examine(path, replace, place, why)) return fail(why, error);
  target_ = place.target;
  existingType_ = place.exists ? static_cast<mode_t>(place.st.st_mode & S_IFMT) : 0;
  if (place.straight) {
    straight_ = true;
    if (openIt) {
      fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
      if (fd_ < 0) return fail(std::strerror(errno), error);
    }
    open_ = true;
    return true;
  }
  // A file written over keeps its permissions, owner and group; a new one
  // gets the usual ones.
  replacing_ = place.exists;
  owner_ = place.st.st_uid;
  group_ = place.st.st_gid;
  mode_ = place.exists ? static_cast<mode_t>(place.st.st_mode & 0777) : NewFileMode();
  std::string pattern = ScratchPattern(target_);
  const int fd = ::mkostemps(pattern.data(), kScratchSuffixLength, O_CLOEXEC);
  if (fd < 0) return fail(CannotCreateIn(target_, errno), error);
  scratch_ = pattern;
  if (openIt)
    fd_ = fd;
  else
    ::close(fd);
  open_ = true;
  return true;
}

bool OutputFile::seekable() const { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_CUR) >= 0; }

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

void OutputFile::takeOwner(int fd) const {
  struct stat mine{};
  if (!replacing_ || ::fstat(fd, &mine) != 0) return;
  if (mine.st_uid == owner_ && mine.st_gid == group_) return;
  // Only root may give a file away; a member of the old file's group may
  // still give it that group. Refused, the new file stays ours.
  if (::fchown(fd, owner_, group_) != 0 && mine.st_gid != group_) (void)::fchown(fd, static_cast<uid_t>(-1), group_);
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
      // The owner first: giving a file away clears its set-id bits.
      takeOwner(fd);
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
  if (!scratch_.empty() && ::unlink(scratch_.c_str()) != 0 && errno != ENOENT) {
    const int err = errno;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(scratch_, ec);
    leftBehind_ = "its unfinished copy " + (ec ? scratch_ : full.lexically_normal().string()) +
                  " could not be removed (" + std::strerror(err) + ")";
  }
  scratch_.clear();
  straight_ = false;
  completed_ = false;
  open_ = false;
}

void CollectFileErrors(const std::string& error, const OutputFile& file, std::vector<std::string>& into) {
  if (!error.empty()) into.push_back(error);
  if (!file.leftBehind().empty()) into.push_back("cannot write " + file.path() + ": " + file.leftBehind());
}

}  // namespace amber::host
