/*
 * Opens and closes the window together with the presenter that draws into it, settling the scale
 * and the kind of presenter first. Until open has made a window, toggling, hiding and showing do
 * nothing. When no presenter can be made, the window is closed again.
 */
#include "platform/host/window/video_output.h"

#include "platform/host/window/gl_probe.h"
#include "platform/host/window/gpu_presenter.h"
#include "platform/host/window/surface_presenter.h"

namespace amber::host {

bool VideoOutput::open(int scale, bool fullscreen, PresenterKind kind, std::string* error) {
  if (scale <= 0) {
    // 640x480 remains if neither query fills it in.
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    scale = DefaultScale(usable.w, usable.h);
  }
  if (kind == PresenterKind::Auto) {
    const std::string gl = OpenGlRendererName();
    // Without OpenGL, or with a software one, the processor draws anyway, so Auto takes the
    // window's surface.
    kind = gl.empty() || IsSoftwareOpenGl(gl) ? PresenterKind::Surface : PresenterKind::Renderer;
  }
  // The window's own pixels go straight to the display server, not through a
  // renderer of SDL's making.
  if (kind == PresenterKind::Surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Scale 2 asks for 1280x960 window units; on a high-DPI display that can be more pixels.
  window_.reset(SDL_CreateWindow("Amber Horizon III", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                 480 * scale, flags));
  if (!window_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_.get(), 320, 240);
  if (kind == PresenterKind::Renderer)
    presenter_ = GpuPresenter::Create(window_.get(), error);
  else
    presenter_ = SurfacePresenter::Create(window_.get(), error);
  if (!presenter_) {
    close();
    return false;
  }
  return true;
}

void VideoOutput::close() {
  // The presenter was made on this window, so it goes first.
  presenter_.reset();
  window_.reset();
}

void VideoOutput::toggleFullscreen() {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_.get(), fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool VideoOutput::fullscreen() const {
  // SDL_WINDOW_FULLSCREEN_DESKTOP includes this bit, so the test recognises desktop fullscreen
  // too.
  return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void VideoOutput::hide() {
  if (window_) SDL_HideWindow(window_.get());
}

void VideoOutput::show() {
  if (window_) SDL_ShowWindow(window_.get());
}

}  // namespace amber::host
