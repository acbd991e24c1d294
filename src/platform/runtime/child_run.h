#pragma once
// Running a child program to its end, with the host's stop signals (SIGINT,
// SIGTERM) still able to end the run meanwhile.
#include <vector>

namespace amber::runtime {

struct ChildRunResult {
  int spawnError = 0;  // errno of a failed start, 0 when the child ran
  int stopSignal = 0;  // a stop signal that came while the child ran (it was ended), else 0
};

// Starts `path` with `argv` (null-terminated) and the signal dispositions the
// system had before the program took SIGINT, SIGTERM and SIGPIPE over, and
// waits for its end. A stop signal arriving meanwhile is handed on to the
// handler that was installed for it and ends the child: SIGTERM at once,
// SIGKILL if it is still there a while later. Signals that were ignored stay
// ignored; a stop signal with the default disposition ends this process as
// it would have, once the child is gone.
ChildRunResult RunChildToItsEnd(const char* path, const std::vector<char*>& argv);

}  // namespace amber::runtime
