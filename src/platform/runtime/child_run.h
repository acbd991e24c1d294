#pragma once
// Running a child program to its end as a guest of the emulated PC.
#include <string>
#include <vector>

namespace amber::runtime {

class Runtime;

struct ChildRunResult {
  int spawnError = 0;    // errno of a failed start, 0 when the child ran
  bool stopped = false;  // a stop came while it ran (a stop signal, the host's end of the run): it was ended
};

// Starts `path` with `args` (args[0] is the program's own name) and waits for
// its end, while the machine goes on:
// - the child leads a process group of its own, its standard input is
//   /dev/null and what it prints goes to the console (the emulated text
//   screen and standard output), as DOS showed a program's output;
// - it gets the guest screen channel on a fixed descriptor, named in its
//   environment (platform/runtime/guest_protocol.h), and whatever it asks of
//   the screen and keyboard there is done on the machine;
// - where a front-end paces the machine to the wall clock (a window), virtual
//   time follows the wall clock while the child runs and the child may use
//   the host's display; otherwise virtual time passes only as the child asks
//   through the channel, and the child gets no display;
// - a stop signal (SIGINT, SIGTERM, SIGHUP) or the host's end of the run ends
//   the whole group: SIGTERM, then SIGKILL after a grace. The signal still
//   reaches the host's own handler; one with the default disposition ends
//   this process as it would have, once the group is gone.
// The group is always ended before its leader is reaped. The child gets the
// signal dispositions the system had before the program took SIGINT,
// SIGTERM, SIGHUP and SIGPIPE over.
ChildRunResult RunChildToItsEnd(Runtime& rt, const std::string& path, const std::vector<std::string>& args);

}  // namespace amber::runtime
