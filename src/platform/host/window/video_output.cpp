#include "platform/host/window/video_output.h"

#include <cstring>

namespace amber::host {

bool VideoOutput::open(int scale, bool fullscreen, std::string* error) {
  if (scale <= 0) {
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    scale = DefaultScale(usable.w, usable.h);
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(SDL_CreateWindow("Amber Horizon III", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale,
                                 480 * scale, flags));
  if (!window_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_.get(), 320, 240);
  // No vsync: presents happen when the emulated refresh is due on our own
  // clock. Emulated rates (59.94, 70.09 Hz) match no host display, and a
  // present that waited for the host's retrace would add up to a whole host
  // frame of jitter to every emulated one.
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) {
    if (error) *error = SDL_GetError();
    close();
    return false;
  }
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderPresent(renderer_.get());
  return true;
}

void VideoOutput::close() {
  texture_.reset();
  renderer_.reset();
  window_.reset();
  textureWidth_ = textureHeight_ = 0;
  hasPicture_ = false;
}

Uint32 VideoOutput::windowId() const { return window_ ? SDL_GetWindowID(window_.get()) : 0; }

bool VideoOutput::ensureTexture(int width, int height) {
  if (texture_ && width == textureWidth_ && height == textureHeight_) return true;
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width,
                                   height));
  if (!texture_) {
    textureWidth_ = textureHeight_ = 0;
    return false;
  }
  SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
  textureWidth_ = width;
  textureHeight_ = height;
  return true;
}

void VideoOutput::upload(const machine::Frame& frame) {
  if (!renderer_ || frame.width <= 0 || frame.height <= 0) return;
  if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) return;
  if (!ensureTexture(frame.width, frame.height)) return;
  for (std::size_t i = 0; i < lut_.size(); ++i) {
    const machine::Rgb6 c = frame.palette[i];
    lut_[i] = 0xFF000000u | (std::uint32_t{machine::Expand6To8(c.r)} << 16) |
              (std::uint32_t{machine::Expand6To8(c.g)} << 8) | std::uint32_t{machine::Expand6To8(c.b)};
  }
  void* raw = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &raw, &pitch) != 0) return;
  const std::uint8_t* src = frame.pixels.data();
  for (int y = 0; y < frame.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(raw) + static_cast<std::ptrdiff_t>(y) * pitch);
    for (int x = 0; x < frame.width; ++x) row[x] = lut_[src[x]];
    src += frame.width;
  }
  SDL_UnlockTexture(texture_.get());
  hasPicture_ = true;
}

PixelRect VideoOutput::pictureRect() const {
  int w = 0, h = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  return FitFourByThree(w, h);
}

void VideoOutput::draw() {
  if (!renderer_) return;
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  if (!hasPicture_) return;
  const PixelRect r = pictureRect();
  const SDL_Rect dst{r.x, r.y, r.width, r.height};
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
}

void VideoOutput::present() {
  if (renderer_) SDL_RenderPresent(renderer_.get());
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

void VideoOutput::show() {
  if (window_) SDL_ShowWindow(window_.get());
}

RgbImage VideoOutput::capture() {
  RgbImage out;
  if (!renderer_) return out;
  draw();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGB24, out.rgb.data(), w * 3) != 0) return {};
  return out;
}

}  // namespace amber::host
