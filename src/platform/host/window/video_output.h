#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/window/picture_rect.h"
#include "platform/host/window/sdl_handles.h"
#include "platform/machine/frame.h"

namespace amber::host {

// The window and what is drawn in it: the emulated screen's picture stretched
// to 4:3 into the largest rectangle that fits, black around it.
class VideoOutput {
 public:
  VideoOutput() = default;
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;

  // scale: 640x480 multiples of the window (0: the largest that fits the desktop).
  bool open(int scale, bool fullscreen, std::string* error);
  bool isOpen() const { return window_ != nullptr; }
  void close();

  // Puts the frame's picture into the texture the window shows.
  void upload(const machine::Frame& frame);
  // Draws the picture into the back buffer (clear, letterbox, stretch); then present().
  void draw();
  void present();

  void toggleFullscreen();
  bool fullscreen() const;
  void hide();
  void show();
  SDL_Window* window() const { return window_.get(); }
  Uint32 windowId() const;

  // Where the picture lies in the output, in output pixels.
  PixelRect pictureRect() const;
  // Draws the picture and reads back the whole output, as the window shows it.
  RgbImage capture();

 private:
  bool ensureTexture(int width, int height);

  SdlWindow window_;
  SdlRenderer renderer_;
  SdlTexture texture_;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool hasPicture_ = false;
  std::array<std::uint32_t, 256> lut_{};
};

}  // namespace amber::host
