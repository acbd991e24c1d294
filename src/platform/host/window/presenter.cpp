#include "platform/host/window/presenter.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace amber::host {
namespace {

// Mesa keeps state for the life of the process in its libraries' own
// variables (glapi's names of dispatch entries, EGL's displays, the driver's
// tables) and frees none of it when SDL unloads them with the last OpenGL
// window; once unloaded, that memory looks lost to a leak checker, and where
// it came from can no longer be named. So the OpenGL stack, once loaded, stays
// loaded until the process ends: each module is opened once more, never
// closed, and marked never to be unloaded. A later window finds it loaded.
void KeepOpenGlLoaded() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* found) {
        if (info->dlpi_name != nullptr && IsOpenGlModule(info->dlpi_name))
          static_cast<std::vector<std::string>*>(found)->emplace_back(info->dlpi_name);
        return 0;
      },
      &paths);
  // Opened outside the walk, which holds the loader's lock.
  for (const std::string& path : paths) (void)dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

// The name of the OpenGL implementation SDL's renderer would draw with
// (GL_RENDERER), or "" when there is none. Asked of a hidden window of its own.
std::string OpenGlRendererName() {
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (window == nullptr) return {};
  std::string name;
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    KeepOpenGlLoaded();
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    if (void* proc = SDL_GL_GetProcAddress("glGetString")) {
      const auto getString = reinterpret_cast<GetString>(proc);
      if (const unsigned char* text = getString(kGlRenderer)) name = reinterpret_cast<const char*>(text);
    }
    SDL_GL_DeleteContext(context);
  }
  SDL_DestroyWindow(window);
  return name;
}

// Whether that implementation draws with the processor (llvmpipe, softpipe,
// swrast and the like), where a renderer only adds work.
bool IsSoftwareOpenGl(const std::string& rendererName) {
  std::string n = rendererName;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic", "swiftshader"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace

bool IsOpenGlModule(std::string_view path) {
  if (path.empty()) return false;
  const std::size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::string_view prefix : {"libGL", "libEGL", "libglapi", "libgallium", "libgbm"})
    if (base.starts_with(prefix)) return true;
  return path.find("/dri/") != std::string_view::npos;
}

PixelRect FitFourByThree(int outputWidth, int outputHeight) {
  if (outputWidth <= 0 || outputHeight <= 0) return {};
  int w = outputWidth;
  int h = outputWidth * 3 / 4;
  if (h > outputHeight) {
    h = outputHeight;
    w = outputHeight * 4 / 3;
  }
  return {(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

int DefaultScale(int usableWidth, int usableHeight) {
  // Leave room for the title bar and frame the window manager adds.
  constexpr int kDecoration = 64;
  const int byWidth = usableWidth / 640;
  const int byHeight = (usableHeight - kDecoration) / 480;
  return std::max(1, std::min(byWidth, byHeight));
}

int FittingScale(int asked, int usableWidth, int usableHeight) {
  const int fits = DefaultScale(usableWidth, usableHeight);
  return asked <= 0 ? fits : std::min(asked, fits);
}

bool VideoOutput::open(int scale, bool fullscreen, PresenterKind kind, bool wholeMultiples, std::string* error) {
  SDL_Rect usable{0, 0, 640, 480};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  scale = FittingScale(scale, usable.w, usable.h);
  scale_ = scale;
  if (kind == PresenterKind::Auto) {
    const std::string gl = OpenGlRendererName();
    kind = gl.empty() || IsSoftwareOpenGl(gl) ? PresenterKind::Surface : PresenterKind::Renderer;
  }
  // The window's own pixels go straight to the display server, not through a
  // renderer of SDL's making.
  if (kind == PresenterKind::Surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(SDL_CreateWindow("Amber Horizon III", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                 480 * scale, flags));
  if (!window_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_.get(), 320, 240);
  if (kind == PresenterKind::Renderer)
    presenter_ = CreateGpuPresenter(window_.get(), wholeMultiples, error);
  else
    presenter_ = CreateSurfacePresenter(window_.get(), wholeMultiples, error);
  // SDL may have drawn through OpenGL to make either (a renderer, or a
  // window surface backed by one).
  KeepOpenGlLoaded();
  if (!presenter_) {
    close();
    return false;
  }
  return true;
}

void VideoOutput::close() {
  presenter_.reset();
  window_.reset();
}

void VideoOutput::abandon() {
  (void)presenter_.release();
  (void)window_.release();
}

void VideoOutput::toggleFullscreen() {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_.get(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool VideoOutput::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void VideoOutput::hide() {
  if (window_) SDL_HideWindow(window_.get());
}

}  // namespace amber::host
