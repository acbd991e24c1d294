/*
 * Recognises output paths that lead to descriptor 1, first by spelling and then by device and
 * inode, and applies that test to a request's trace, WAV, OPL capture, recording and screenshot
 * paths.
 */
#include "platform/host/common/standard_output.h"

#include <sys/stat.h>
#include <unistd.h>

namespace amber::host {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool IsStandardOutput(const std::string& path) {
  if (path.empty()) return false;
  if (path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1") return true;
  struct stat out{}, named{}, null{};
  // stat follows symbolic links, so a link to the redirected file matches too; a path that does
  // not exist yet ends here as false.
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  if (::stat("/dev/null", &null) == 0 && SameFile(named, null)) return false;
  return SameFile(out, named);
}

bool WritesToStandardOutput(const OutputRequest& request) {
  for (const std::string* path : {&request.tracePath, &request.wavPath, &request.oplCapturePath, &request.recordPath})
    if (IsStandardOutput(*path)) return true;
  for (const Screenshot& shot : request.screenshots)
    if (IsStandardOutput(shot.path)) return true;
  return false;
}

}  // namespace amber::host
