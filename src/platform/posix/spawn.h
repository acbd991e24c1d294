#pragma once
// Starting another program with posix_spawn: what it inherits (its
// descriptors, its signal handling, its process group) said once, as data,
// for every part of the program that starts one.
#include <sys/types.h>

#include <string>
#include <vector>

namespace amber::posix {

// One descriptor the new program finds: either a descriptor of ours put
// there (`from`), or a file opened there (`openPath` with `openFlags`).
struct InheritedDescriptor {
  int target = -1;
  int from = -1;
  std::string openPath;
  int openFlags = 0;
};

struct SpawnRequest {
  std::string program;            // the file to run (empty: argv[0])
  std::vector<std::string> argv;  // argv[0] is the name it is run under
  bool searchPath = false;        // look argv[0] up on PATH, as a shell would
  // The environment, one NAME=value each; empty-handed (null) means ours.
  const std::vector<std::string>* environment = nullptr;
  std::vector<InheritedDescriptor> descriptors;
  // Every descriptor from this number on is closed in the new program, also
  // those of ours that lack close-on-exec (where the C library can; -1: none).
  int closeFrom = -1;
  // Signals whose handling goes back to the system's default in the new
  // program (we may have taken them over); its signal mask is always empty.
  std::vector<int> defaultSignals;
  // A process group of its own: a signal to the group reaches all it starts,
  // and the terminal's keys reach only us.
  bool ownProcessGroup = true;
};

struct Spawned {
  int error = 0;  // errno of a failed start, 0 when it started
  pid_t pid = -1;
};

Spawned Spawn(const SpawnRequest& request);

}  // namespace amber::posix
