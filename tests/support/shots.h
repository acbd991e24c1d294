#pragma once
// Screenshots taken by the scene tests for a person to look at. Written only
// when AMBER_SHOTS_DIR names a directory; otherwise nothing happens.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/host/common/png_writer.h"
#include "platform/machine/frame.h"

namespace amber::testing {

inline void SaveShot(const machine::Frame& frame, std::string_view name) {
  const char* dir = std::getenv("AMBER_SHOTS_DIR");
  if (dir == nullptr || *dir == '\0') return;
  std::string error;
  if (!host::WritePng(std::string(dir) + "/" + std::string(name) + ".png", frame, &error)) std::fprintf(stderr, "%s\n", error.c_str());
}

}  // namespace amber::testing
