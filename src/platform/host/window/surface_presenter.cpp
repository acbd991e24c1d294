#include "platform/host/window/surface_presenter.h"

#include <algorithm>
#include <cstring>

namespace amber::host {

std::unique_ptr<SurfacePresenter> SurfacePresenter::Create(SDL_Window* window, std::string* error) {
  auto p = std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window));
  SDL_Surface* s = p->surface();
  if (s == nullptr) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  if (s->format->BytesPerPixel != 4) {
    if (error) *error = "window pixels are not 32-bit";
    return nullptr;
  }
  p->clear();
  p->present();
  return p;
}

SDL_Surface* SurfacePresenter::surface() {
  // SDL makes a new surface after the window changed size.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (s != nullptr && s->format->BytesPerPixel != 4) return nullptr;
  return s;
}

PixelRect SurfacePresenter::pictureRect() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return FitFourByThree(w, h);
}

void SurfacePresenter::markRows(int first, int last) {
  if (dirtyFirst_ < 0 || first < dirtyFirst_) dirtyFirst_ = first;
  if (last > dirtyLast_) dirtyLast_ = last;
}

void SurfacePresenter::clear() {
  SDL_Surface* s = surface();
  if (s == nullptr) return;
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  drawnSurface_ = nullptr;  // the next frame lays the picture out afresh
  wholeSurfaceDirty_ = true;
}

void SurfacePresenter::layout(SDL_Surface* s, const machine::Frame& frame) {
  drawnSurface_ = s;
  surfaceWidth_ = s->w;
  surfaceHeight_ = s->h;
  frameWidth_ = frame.width;
  frameHeight_ = frame.height;
  rect_ = FitFourByThree(s->w, s->h);
  // Nearest neighbour, sampling at the centre of each output pixel.
  sourceColumn_.resize(static_cast<std::size_t>(rect_.width));
  for (int x = 0; x < rect_.width; ++x)
    sourceColumn_[static_cast<std::size_t>(x)] =
        static_cast<int>((static_cast<std::int64_t>(2 * x + 1) * frame.width) / (2 * rect_.width));
  sourceRow_.resize(static_cast<std::size_t>(rect_.height));
  for (int y = 0; y < rect_.height; ++y)
    sourceRow_[static_cast<std::size_t>(y)] =
        static_cast<int>((static_cast<std::int64_t>(2 * y + 1) * frame.height) / (2 * rect_.height));
  rowBuffer_.resize(static_cast<std::size_t>(rect_.width));
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  wholeSurfaceDirty_ = true;
}

void SurfacePresenter::prepare(const machine::Frame& frame, const machine::Frame* onScreen) {
  if (frame.width <= 0 || frame.height <= 0) return;
  if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) return;
  SDL_Surface* s = surface();
  if (s == nullptr) return;

  bool all = onScreen == nullptr || onScreen->palette != frame.palette || onScreen->width != frame.width ||
             onScreen->height != frame.height || onScreen->pixels.size() != frame.pixels.size();
  if (s != drawnSurface_ || s->w != surfaceWidth_ || s->h != surfaceHeight_ || frame.width != frameWidth_ ||
      frame.height != frameHeight_) {
    layout(s, frame);
    all = true;
  }
  if (rect_.width <= 0 || rect_.height <= 0) return;

  for (std::size_t i = 0; i < lut_.size(); ++i) {
    const machine::Rgb6 c = frame.palette[i];
    lut_[i] = SDL_MapRGB(s->format, machine::Expand6To8(c.r), machine::Expand6To8(c.g), machine::Expand6To8(c.b));
  }

  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  const auto width = static_cast<std::size_t>(frame.width);
  int converted = -1;  // the source row now in rowBuffer_
  for (int y = 0; y < rect_.height; ++y) {
    const int sy = sourceRow_[static_cast<std::size_t>(y)];
    const std::uint8_t* src = frame.pixels.data() + static_cast<std::size_t>(sy) * width;
    if (!all && std::memcmp(src, onScreen->pixels.data() + static_cast<std::size_t>(sy) * width, width) == 0)
      continue;
    if (sy != converted) {
      for (std::size_t x = 0; x < rowBuffer_.size(); ++x) rowBuffer_[x] = lut_[src[sourceColumn_[x]]];
      converted = sy;
    }
    auto* dst = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(rect_.y + y) * s->pitch +
                static_cast<std::ptrdiff_t>(rect_.x) * 4;
    std::memcpy(dst, rowBuffer_.data(), rowBuffer_.size() * 4);
    markRows(rect_.y + y, rect_.y + y);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

void SurfacePresenter::present() {
  if (wholeSurfaceDirty_) {
    SDL_UpdateWindowSurface(window_);
  } else if (dirtyFirst_ >= 0) {
    const SDL_Rect r{rect_.x, dirtyFirst_, rect_.width, dirtyLast_ - dirtyFirst_ + 1};
    SDL_UpdateWindowSurfaceRects(window_, &r, 1);
  }
  wholeSurfaceDirty_ = false;
  dirtyFirst_ = dirtyLast_ = -1;
}

RgbImage SurfacePresenter::capture() {
  RgbImage out;
  SDL_Surface* s = surface();
  if (s == nullptr) return out;
  out.width = s->w;
  out.height = s->h;
  out.rgb.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 3);
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int y = 0; y < s->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                             static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      std::uint8_t r = 0, g = 0, b = 0;
      SDL_GetRGB(row[x], s->format, &r, &g, &b);
      const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(s->w) + static_cast<std::size_t>(x)) * 3;
      out.rgb[i] = r;
      out.rgb[i + 1] = g;
      out.rgb[i + 2] = b;
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  return out;
}

}  // namespace amber::host
