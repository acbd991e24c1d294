#pragma once
// Starting a child program with what it inherits from us and nothing else.
#include <sys/types.h>

#include <string>
#include <vector>

namespace amber::runtime {

// A descriptor of ours, closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

struct LaunchedChild {
  int error = 0;  // errno of a failed start
  pid_t pid = -1;
  Descriptor channel;  // our end of the guest screen channel
  Descriptor output;   // what the child writes to its standard output and error
};

// Starts `path` with `args` in a process group of its own: standard input
// from /dev/null, standard output and error into a pipe, the guest screen
// channel on its fixed descriptor and named in the environment; no other
// descriptor of ours. Without `mayUseDisplay` the environment names no
// display (DISPLAY, WAYLAND_DISPLAY), so a program of its own window opens none.
LaunchedChild LaunchChild(const std::string& path, const std::vector<std::string>& args, bool mayUseDisplay);

// The environment a child gets: ours, with the guest channel's variable set
// and, without `mayUseDisplay`, no display named.
std::vector<std::string> ChildEnvironment(char** environment, bool mayUseDisplay);

}  // namespace amber::runtime
