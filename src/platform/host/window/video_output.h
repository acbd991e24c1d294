#pragma once
#include <SDL.h>

#include <memory>
#include <string>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/window/picture_rect.h"
#include "platform/host/window/presenter.h"
#include "platform/host/window/sdl_handles.h"
#include "platform/machine/frame.h"

namespace amber::host {

// How the picture reaches the window.
enum class PresenterKind {
  Auto,      // the graphics hardware when there is some, else the window's own pixels
  Renderer,  // always an SDL renderer
  Surface,   // always the window's own pixels
};

// The window and its presenter.
class VideoOutput {
 public:
  VideoOutput() = default;
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;

  // scale: 640x480 multiples of the window (0: the largest that fits the desktop).
  bool open(int scale, bool fullscreen, PresenterKind kind, std::string* error);
  bool isOpen() const { return window_ != nullptr; }
  void close();

  Presenter* presenter() const { return presenter_.get(); }
  void toggleFullscreen();
  bool fullscreen() const;
  void hide();
  void show();
  SDL_Window* window() const { return window_.get(); }
  PixelRect pictureRect() const { return presenter_ ? presenter_->pictureRect() : PixelRect{}; }
  RgbImage capture() { return presenter_ ? presenter_->capture() : RgbImage{}; }

 private:
  SdlWindow window_;
  std::unique_ptr<Presenter> presenter_;
};

}  // namespace amber::host
