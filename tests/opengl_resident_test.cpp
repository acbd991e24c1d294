// The OpenGL stack the window has used stays loaded until the process ends
// (Mesa's state for the process lives in its libraries' own variables, which
// would otherwise go with them and leave that memory looking lost): which
// modules count as that stack, and a renderer window on SDL's offscreen
// display whose modules are all still loaded after it and SDL's video are gone.
#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/host/window/presenter.h"

namespace amber {
namespace {

struct ModuleCase {
  const char* path;
  bool openGl;
};

const ModuleCase kModuleCases[] = {
    {"/lib/x86_64-linux-gnu/libGL.so.1", true},
    {"/lib/x86_64-linux-gnu/libGLX.so.0", true},
    {"/lib/x86_64-linux-gnu/libGLX_mesa.so.0", true},
    {"/lib/x86_64-linux-gnu/libGLdispatch.so.0", true},
    {"/lib/x86_64-linux-gnu/libEGL.so.1", true},
    {"/lib/x86_64-linux-gnu/libEGL_mesa.so.0", true},
    {"/lib/x86_64-linux-gnu/libglapi.so.0", true},
    {"/lib/x86_64-linux-gnu/libgbm.so.1", true},
    {"/usr/lib/x86_64-linux-gnu/libgallium-24.2.8-1.so", true},
    {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", true},
    {"/usr/lib/x86_64-linux-gnu/dri/radeonsi_dri.so", true},
    {"libGLX_mesa.so.0", true},
    {"/lib/x86_64-linux-gnu/libSDL2-2.0.so.0", false},
    {"/lib/x86_64-linux-gnu/libasound.so.2", false},
    {"/lib/x86_64-linux-gnu/libdbus-1.so.3", false},
    {"/lib/x86_64-linux-gnu/libX11.so.6", false},
    {"/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", false},
    {"/opt/libGL/libpng16.so.16", false},
    {"", false},
};

TEST(OpenGlModules, AreTheGlvndAndMesaLibrariesAndTheDrivers) {
  for (const ModuleCase& c : kModuleCases) EXPECT_EQ(host::IsOpenGlModule(c.path), c.openGl) << c.path;
}

std::vector<std::string> LoadedOpenGlModules() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        if (info->dlpi_name != nullptr && host::IsOpenGlModule(info->dlpi_name))
          static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
        return 0;
      },
      &paths);
  return paths;
}

TEST(OpenGlModules, StayLoadedAfterTheWindowAndSdlsVideoAreGone) {
  const std::string oldDriver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::vector<std::string> used;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    {
      host::VideoOutput video;
      std::string error;
      if (video.open(1, false, host::PresenterKind::Renderer, false, &error)) used = LoadedOpenGlModules();
      video.close();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  if (oldDriver.empty())
    unsetenv("SDL_VIDEODRIVER");
  else
    setenv("SDL_VIDEODRIVER", oldDriver.c_str(), 1);
  if (used.empty()) GTEST_SKIP() << "no OpenGL renderer on SDL's offscreen display";
  for (const std::string& path : used) {
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(module, nullptr) << path << " was unloaded";
    if (module != nullptr) dlclose(module);
  }
}

}  // namespace
}  // namespace amber
