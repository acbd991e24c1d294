/*
 * Asks the OpenGL driver for its renderer name through a short-lived hidden window, then judges by
 * known substrings of such a name whether drawing is done in software.
 */
#include "platform/host/window/gl_probe.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace amber::host {

std::string OpenGlRendererName() {
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return {};
  std::string name;
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    if (void* proc = SDL_GL_GetProcAddress("glGetString")) {
      const auto getString = reinterpret_cast<GetString>(proc);
      // The string belongs to the driver, so it is copied before the context is deleted; a null
      // answer leaves name empty.
      if (const unsigned char* text = getString(kGlRenderer)) name = reinterpret_cast<const char*>(text);
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return name;
}

bool IsSoftwareOpenGl(const std::string& rendererName) {
  // The names below are in lower case, so "GDI Generic" has to become "gdi generic" to match.
  std::string n = rendererName;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic", "swiftshader"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace amber::host
