#include "platform/host/outputs/output_request.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>

#include "platform/host/outputs/opl_capture.h"
#include "platform/host/outputs/recording_target.h"

namespace amber::host {
namespace {

struct NamedOutput {
  std::string role;
  std::string path;
};

// Two names that reach one file get the same key: an existing file by its
// device and inode (whatever links and spellings lead to it), a new one by its
// absolute path with the links on the way resolved. Devices get none: two
// outputs may well both go to /dev/null or to the terminal.
std::optional<std::string> FileKey(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode)) return std::nullopt;
    return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
  return "name " + (ec ? path : resolved.string());
}

// What cannot be gone back over to fill in a header: a pipe (a FIFO,
// standard output into a pipe) or a socket. Devices pass: /dev/null takes
// anything.
bool IsPipeOrSocket(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace

std::vector<std::string> CheckOutputRequest(const OutputRequest& request) {
  std::vector<std::string> problems;
  std::vector<NamedOutput> outputs;
  auto add = [&](const std::string& role, const std::string& path, bool asked) {
    if (!asked) return;
    if (path.empty()) {
      problems.push_back("no file name given for the " + role);
      return;
    }
    outputs.push_back({role, path});
  };
  add("trace", request.tracePath, !request.tracePath.empty());
  add("WAV file", request.wavPath, !request.wavPath.empty());
  add("FM capture", request.oplCapturePath, !request.oplCapturePath.empty());
  add("recording", request.recordPath, !request.recordPath.empty());
  for (const Screenshot& s : request.screenshots) add("screenshot", s.path, true);

  if (!request.oplCapturePath.empty()) {
    if (!OplCapture::FormatFor(request.oplCapturePath))
      problems.push_back("FM capture " + request.oplCapturePath + ": unknown format (use a .dro or .vgm file name)");
    else if (IsPipeOrSocket(request.oplCapturePath))
      problems.push_back("FM capture " + request.oplCapturePath +
                         ": a capture's length is written at its start once it ends, which a pipe or a socket "
                         "cannot take back (write it to a file)");
  }
  if (!request.recordPath.empty() && !RecordingTarget::ContainerFor(request.recordPath) &&
      !RecordingTarget::IsStream(request.recordPath))
    problems.push_back("cannot record to " + request.recordPath +
                       ": cannot tell the video format from the name (use .mp4 or .mkv)");

  std::map<std::string, const NamedOutput*> seen;
  for (const NamedOutput& o : outputs) {
    const std::optional<std::string> key = FileKey(o.path);
    if (!key) continue;
    const auto [it, fresh] = seen.emplace(*key, &o);
    if (!fresh)
      problems.push_back("the " + it->second->role + " and the " + o.role + " would both be written to " +
                         (it->second->path == o.path ? o.path : it->second->path + " (" + o.path + ")"));
  }
  return problems;
}

}  // namespace amber::host
