#pragma once
// Running a program as an unprivileged user, as most users run the demo: the
// superuser (CI runs the tests as root) may write any file, so what the
// demo does with a file it may not write shows only under another user.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/private_display.h"

namespace amber::testing {

// The user and group "nobody".
constexpr int kUnprivilegedId = 65534;

// What to put before a command line to run it unprivileged: nothing when we
// are not the superuser, setpriv when we are; empty-optional when that is
// not possible here (no setpriv).
inline std::optional<std::vector<std::string>> UnprivilegedPrefix() {
  if (geteuid() != 0) return std::vector<std::string>{};
  const auto setpriv = ProgramOnPath("setpriv");
  if (!setpriv) return std::nullopt;
  return std::vector<std::string>{*setpriv, "--reuid=" + std::to_string(kUnprivilegedId),
                                  "--regid=" + std::to_string(kUnprivilegedId), "--clear-groups"};
}

// Lets anyone read, write and enter `dir`, so that a program run
// unprivileged can write its outputs there.
inline void OpenToEveryone(const std::filesystem::path& dir) {
  std::filesystem::permissions(dir, std::filesystem::perms::all);
}

}  // namespace amber::testing
