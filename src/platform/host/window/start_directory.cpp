/*
 * Takes the environment's directory if usable, else the working directory.
 */
#include "platform/host/window/start_directory.h"

#include <cstdlib>
#include <filesystem>

namespace amber::host {

std::string UserStartDirectory() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* named = std::getenv("AMBER_START_DIR"); named != nullptr) {
    const fs::path dir(named);
    if (dir.is_absolute() && fs::is_directory(dir, ec)) return dir.lexically_normal().string();
  }
  // Clears ec on success, so an error left by is_directory does not count here.
  const fs::path here = fs::current_path(ec);
  return ec ? std::string(".") : here.string();
}

}  // namespace amber::host
