#pragma once
#include <sys/types.h>

#include <memory>
#include <string>

namespace amber::host {

// Where a recording goes. A file is encoded under a scratch name beside the
// one asked for and takes that name only once the encode is complete, so a
// failed or abandoned recording never leaves a file that looks whole. A
// character device or a pipe (/dev/null, a FIFO) is written straight to, in a
// container that needs no seeking.
class RecordingTarget {
 public:
  enum class Container { Mp4, Matroska };

  // Checks the name and makes the scratch file; null and *error on failure.
  static std::unique_ptr<RecordingTarget> Open(const std::string& path, std::string* error);

  // Removes the scratch file unless committed.
  ~RecordingTarget();
  RecordingTarget(const RecordingTarget&) = delete;
  RecordingTarget& operator=(const RecordingTarget&) = delete;

  const std::string& path() const { return path_; }
  // The name the encoder writes to.
  const std::string& encoderOutput() const { return streamed_ ? path_ : scratch_; }
  Container container() const { return container_; }
  // Written straight to a device or pipe: no seeking back, no renaming.
  bool streamed() const { return streamed_; }

  // Makes the finished encode the named file (flushed to disk first).
  bool commit(std::string* error);
  // Throws the encode away.
  void discard();

 private:
  RecordingTarget() = default;

  std::string path_;
  std::string scratch_;
  Container container_ = Container::Mp4;
  bool streamed_ = false;
  bool committed_ = false;
  mode_t fileMode_ = 0644;
};

}  // namespace amber::host
