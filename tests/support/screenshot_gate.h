#pragma once
// Holds a headless run still at a chosen moment of virtual time: a named pipe
// given to the program as a screenshot file (--screenshot-at MS:PATH), whose
// buffer the test fills beforehand. When the program gets to that screenshot
// it opens the pipe and blocks on its first write, inside the step that runs
// at MS, until the gate is drained.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace amber::testing {

class ScreenshotGate {
 public:
  explicit ScreenshotGate(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader_ < 0) return;
    writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer_ < 0) return;
    const char filler[4096] = {};
    while (write(writer_, filler, sizeof filler) > 0) {
    }
    while (write(writer_, filler, 1) > 0) {
    }
    ready_ = errno == EAGAIN;
  }
  ~ScreenshotGate() {
    if (writer_ >= 0) close(writer_);
    if (reader_ >= 0) close(reader_);
    unlink(path_.c_str());
  }
  ScreenshotGate(const ScreenshotGate&) = delete;
  ScreenshotGate& operator=(const ScreenshotGate&) = delete;

  bool ready() const { return ready_; }
  const std::string& path() const { return path_; }

  // Lets the program through: takes whatever is in the pipe, now and on
  // every later call, so that the program never blocks on it again.
  void drain() {
    if (writer_ >= 0) {
      close(writer_);
      writer_ = -1;
    }
    char buffer[65536];
    while (read(reader_, buffer, sizeof buffer) > 0) {
    }
  }

 private:
  std::string path_;
  int reader_ = -1;
  int writer_ = -1;
  bool ready_ = false;
};

}  // namespace amber::testing
