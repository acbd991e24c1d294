#include "platform/host/outputs/recording_target.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace amber::host {

std::optional<RecordingTarget::Container> RecordingTarget::ContainerFor(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mp4" || ext == ".m4v" || ext == ".mov") return Container::Mp4;
  if (ext == ".mkv") return Container::Matroska;
  return std::nullopt;
}

bool RecordingTarget::IsStream(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode));
}

std::unique_ptr<RecordingTarget> RecordingTarget::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<RecordingTarget> {
    if (error) *error = "cannot record to " + path + ": " + why;
    return nullptr;
  };
  if (path.empty()) return fail("no file name");
  std::unique_ptr<RecordingTarget> t(new RecordingTarget);
  const std::optional<Container> byName = ContainerFor(path);
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail("it is a directory");
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
      return fail("it is neither a file, a character device nor a pipe");
  }
  t->streamed_ = IsStream(path);
  if (!byName && !t->streamed_) return fail("cannot tell the video format from the name (use .mp4 or .mkv)");
  t->container_ = byName.value_or(Container::Matroska);
  std::string why;
  if (!t->file_.reserve(path, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  // A name written straight that is no device or pipe (/dev/fd/N naming a
  // file) still wants the container's seeking done without it.
  if (t->file_.straight()) t->streamed_ = true;
  return t;
}

bool RecordingTarget::commit(std::string* error) { return file_.commit(error); }

}  // namespace amber::host
