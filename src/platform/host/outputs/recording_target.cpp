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
  std::unique_ptr<RecordingTarget> t(new RecordingTarget);
  auto fail = [&](const std::string& why) -> std::unique_ptr<RecordingTarget> {
    t->file_.discard();
    if (error) *error = "cannot record to " + path + ": " + why;
    return nullptr;
  };
  // The name is looked at once, by the file: what it leads to, and whether
  // a file can be made beside it.
  std::string why;
  if (!t->file_.reserve(path, &why)) {
    if (error) *error = why;
    return nullptr;
  }
  const mode_t type = t->file_.existingType();
  if (type == S_IFSOCK || type == S_IFBLK) return fail("it is neither a file, a character device nor a pipe");
  // Whatever is written straight (a device, a pipe, /dev/fd/N naming a
  // file) is written without seeking back.
  t->streamed_ = t->file_.straight();
  const std::optional<Container> byName = ContainerFor(path);
  if (!byName && !t->streamed_) return fail("cannot tell the video format from the name (use .mp4 or .mkv)");
  t->container_ = byName.value_or(Container::Matroska);
  return t;
}

bool RecordingTarget::commit(std::string* error) { return file_.commit(error); }

}  // namespace amber::host
