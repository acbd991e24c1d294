/*
 * Ties SDL windows, renderers, textures and subsystem initialisations to C++ object lifetimes, so
 * that each is released by its matching SDL call.
 */
#pragma once
#include <SDL.h>

#include <memory>

namespace amber::host {

struct SdlWindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

// One initialisation of an SDL subsystem, undone when it goes.
class SdlSubsystem {
 public:
  SdlSubsystem() = default;
  ~SdlSubsystem() { reset(); }
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;

  bool init(Uint32 flags) {
    // Gives up the earlier initialisation first, so one object holds at most one. If SDL then
    // refuses, flags_ stays 0 and the destructor quits nothing.
    reset();
    if (SDL_InitSubSystem(flags) != 0) return false;
    flags_ = flags;
    return true;
  }
  void reset() {
    if (flags_ != 0) SDL_QuitSubSystem(flags_);
    flags_ = 0;
  }

 private:
  Uint32 flags_ = 0;
};

}  // namespace amber::host
