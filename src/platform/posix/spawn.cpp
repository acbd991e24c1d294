/*
 * Translates a request into posix_spawn's attributes and file actions, starts the program, and
 * hands back either its pid or an error number. Descriptors are settled first, then signals and
 * process group, then the argument and environment arrays. Those arrays point into local copies of
 * the strings, because the C interface wants writable pointers and the request is const.
 */
#include "platform/posix/spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cerrno>

extern char** environ;

namespace amber::posix {
namespace {

// The attribute and file-action objects, released on every path.
class SpawnSettings {
 public:
  SpawnSettings() {
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawnattr_t attr;
  posix_spawn_file_actions_t actions;
};

// NUL-terminated pointers into strings that outlive the call.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  // The extra slot is for the null that ends the array: two strings give three pointers. Changing
  // or adding strings afterwards can leave the pointers stale.
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

Spawned Spawn(const SpawnRequest& request) {
  Spawned result;
  if (request.argv.empty()) {
    result.error = EINVAL;
    return result;
  }
  SpawnSettings s;
  // The child carries out these actions in the order they are added. A dup2 copy stays open in the
  // new program even when `from` is close-on-exec.
  for (const InheritedDescriptor& d : request.descriptors) {
    if (d.from >= 0)
      posix_spawn_file_actions_adddup2(&s.actions, d.from, d.target);
    else
      posix_spawn_file_actions_addopen(&s.actions, d.target, d.openPath.c_str(), d.openFlags, 0);
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // This has to follow the duplications: a `from` at or above closeFrom would otherwise be closed
  // before it was copied.
  if (request.closeFrom >= 0) posix_spawn_file_actions_addclosefrom_np(&s.actions, request.closeFrom);
#endif

  // An attribute counts only when its flag is set, so each setter here has one. Without the empty
  // mask the child would inherit the signals blocked in the calling thread.
  short flags = POSIX_SPAWN_SETSIGMASK;
  sigset_t noMask;
  sigemptyset(&noMask);
  posix_spawnattr_setsigmask(&s.attr, &noMask);
  if (!request.defaultSignals.empty()) {
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : request.defaultSignals) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&s.attr, &defaults);
    flags |= POSIX_SPAWN_SETSIGDEF;
  }
  if (request.ownProcessGroup) {
    // Group 0 means the child's own pid: a child with pid 500 leads group 500, so the returned pid
    // also names the group.
    posix_spawnattr_setpgroup(&s.attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&s.attr, flags);

  std::vector<std::string> argStrings(request.argv);
  std::vector<char*> argv = Pointers(argStrings);
  // Declared outside the branch because `env` may point into them until the start below.
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  char** env = environ;
  if (request.environment != nullptr) {
    envStrings = *request.environment;
    envp = Pointers(envStrings);
    env = envp.data();
  }
  const char* program = request.program.empty() ? argv[0] : request.program.c_str();
  pid_t pid = -1;
#ifdef __EMSCRIPTEN__
  // A web page starts no programs, and its C library has no search on PATH.
  if (request.searchPath) {
    result.error = ENOSYS;
    return result;
  }
  result.error = posix_spawn(&pid, program, &s.actions, &s.attr, argv.data(), env);
#else
  // Both calls return the error number rather than setting errno. A program name containing a
  // slash is not searched for on PATH.
  result.error = request.searchPath ? posix_spawnp(&pid, program, &s.actions, &s.attr, argv.data(), env)
                                    : posix_spawn(&pid, program, &s.actions, &s.attr, argv.data(), env);
#endif
  if (result.error == 0) result.pid = pid;
  return result;
}

}  // namespace amber::posix
