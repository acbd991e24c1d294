#pragma once
// A file of the test's that the programs it starts inherit as an open
// descriptor, named to them as /dev/fd/N. The program writes such a name
// straight, as it does a device or a pipe, so what it wrote is there however
// the run ended; an ordinary file name takes its new contents only after a
// run that came to its end.
#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace amber::testing {

class InheritedFile {
 public:
  explicit InheritedFile(std::string path) : path_(std::move(path)) {
    // Not closed on exec: that is the point.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  ~InheritedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  InheritedFile(const InheritedFile&) = delete;
  InheritedFile& operator=(const InheritedFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The name to give the program.
  std::string name() const { return "/dev/fd/" + std::to_string(fd_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace amber::testing
