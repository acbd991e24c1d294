#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/host/common/output_file.h"

namespace amber::host {

// Where a recording goes. A file is encoded under a scratch name beside the
// one asked for and takes that name only once the encode is complete (see
// OutputFile), so a failed or abandoned recording never leaves a file that
// looks whole. A character device or a pipe (/dev/null, a FIFO) is written
// straight to, in a container that needs no seeking.
class RecordingTarget {
 public:
  enum class Container { Mp4, Matroska };

  // The container a file name asks for by its extension (.mp4, .m4v, .mov,
  // .mkv); nothing for any other.
  static std::optional<Container> ContainerFor(const std::string& path);
  // Whether `path` names a device or a pipe, which takes any container.
  static bool IsStream(const std::string& path);

  // Checks the name and makes the scratch file; null and *error on failure.
  static std::unique_ptr<RecordingTarget> Open(const std::string& path, std::string* error);

  RecordingTarget(const RecordingTarget&) = delete;
  RecordingTarget& operator=(const RecordingTarget&) = delete;

  const std::string& path() const { return file_.path(); }
  // The name the encoder writes to.
  const std::string& encoderOutput() const { return file_.writtenPath(); }
  Container container() const { return container_; }
  // Written straight to a device or pipe: no seeking back, no renaming.
  bool streamed() const { return streamed_; }

  // Makes the finished encode the named file (flushed to disk first).
  bool commit(std::string* error);
  // Throws the encode away.
  void discard() { file_.discard(); }
  const OutputFile& file() const { return file_; }

 private:
  RecordingTarget() = default;

  OutputFile file_;
  Container container_ = Container::Mp4;
  bool streamed_ = false;
};

}  // namespace amber::host
