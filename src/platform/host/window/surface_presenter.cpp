#include "platform/host/window/presenter.h"

#include <SDL.h>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace amber::host {

namespace {

// Whether the window's pixels are of a size drawn here: 32 bits (depth 24 or
// 32) or 16 (depth 15 or 16); the colours are mapped to the window's own
// format either way.
bool DrawablePixels(const SDL_Surface* s) {
  return s->format->BytesPerPixel == 4 || s->format->BytesPerPixel == 2;
}

// Where two rows known to differ first and last differ, eight bytes at a
// time (most of a row is usually the same).
int FirstDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) break;
  }
  while (a[i] == b[i]) ++i;
  return static_cast<int>(i);
}

int LastDifference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t end = n;
  for (; end >= 8; end -= 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a + end - 8, 8);
    std::memcpy(&y, b + end - 8, 8);
    if (x != y) break;
  }
  std::size_t i = end - 1;
  while (a[i] == b[i]) --i;
  return static_cast<int>(i);
}

// Source pixels first..last each `Repeat` output pixels wide: the picture is
// a whole multiple of the mode's width (640 or 320 at 1280, 720 at 1440...).
template <int Repeat, typename Pixel>
void DrawRepeated(const std::uint8_t* src, int first, int last, const std::array<std::uint32_t, 256>& lut, Pixel* dst) {
  for (int x = first; x <= last; ++x) {
    const auto v = static_cast<Pixel>(lut[src[x]]);
    for (int k = 0; k < Repeat; ++k) dst[x * Repeat + k] = v;
  }
}

}  // namespace

// Draws straight into the window's own pixels (shared memory with the display
// server) and hands over only the parts of rows that changed. For hosts whose graphics
// are rendered by the processor anyway, where a renderer would stretch and
// copy the whole window every frame.
class SurfacePresenter final : public Presenter {
 public:
  void prepare(const machine::Frame& frame, const machine::Frame* onScreen) override;
  void clear() override;
  void present() override;
  PixelRect pictureRect() const override;
  RgbImage capture() override;
  const char* name() const override { return "surface"; }

 private:
  friend std::unique_ptr<Presenter> CreateSurfacePresenter(SDL_Window* window, std::string* error);
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  SDL_Surface* surface();
  void layout(SDL_Surface* s, const machine::Frame& frame);
  template <typename Pixel>
  void draw(SDL_Surface* s, const machine::Frame& frame, const machine::Frame* onScreen, bool all);
  void addDirty(const SDL_Rect& r);

  SDL_Window* window_;
  // The layout the surface was last drawn with; any change redraws it all.
  SDL_Surface* drawnSurface_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  PixelRect rect_{};
  std::vector<int> sourceColumn_;  // per output column of the picture
  int repeat_ = 0;                 // output columns per source column when that is whole, else 0
  std::vector<int> sourceRow_;     // per output row of the picture
  std::array<std::uint32_t, 256> lut_{};
  std::vector<SDL_Rect> dirty_;  // parts of the window changed since the last present
  bool wholeSurfaceDirty_ = false;
};

std::unique_ptr<Presenter> CreateSurfacePresenter(SDL_Window* window, std::string* error) {
  auto p = std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window));
  SDL_Surface* s = p->surface();
  if (s == nullptr) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  if (!DrawablePixels(s)) {
    if (error) *error = "the window's pixels are " + std::to_string(s->format->BitsPerPixel) + "-bit, neither 16 nor 32";
    return nullptr;
  }
  p->clear();
  p->present();
  return p;
}

SDL_Surface* SurfacePresenter::surface() {
  // SDL makes a new surface after the window changed size.
  SDL_Surface* s = SDL_GetWindowSurface(window_);
  if (s != nullptr && !DrawablePixels(s)) return nullptr;
  return s;
}

PixelRect SurfacePresenter::pictureRect() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return FitFourByThree(w, h);
}

void SurfacePresenter::addDirty(const SDL_Rect& r) {
  // Rows of one source row come one after another with the same columns: grow
  // the last rectangle down rather than start a new one.
  if (!dirty_.empty()) {
    SDL_Rect& last = dirty_.back();
    if (last.x == r.x && last.w == r.w && last.y + last.h == r.y) {
      last.h += r.h;
      return;
    }
  }
  dirty_.push_back(r);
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
  // Sampling at the centre, a whole multiple of the width maps each source
  // column to that many output columns exactly.
  repeat_ = frame.width > 0 && rect_.width % frame.width == 0 ? rect_.width / frame.width : 0;
  sourceRow_.resize(static_cast<std::size_t>(rect_.height));
  for (int y = 0; y < rect_.height; ++y)
    sourceRow_[static_cast<std::size_t>(y)] =
        static_cast<int>((static_cast<std::int64_t>(2 * y + 1) * frame.height) / (2 * rect_.height));
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  wholeSurfaceDirty_ = true;
}

void SurfacePresenter::prepare(const machine::Frame& frame, const machine::Frame* onScreen) {
  if (frame.width <= 0 || frame.height <= 0) return;
  if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) return;
  SDL_Surface* s = surface();
  if (s == nullptr) return;

  bool all = onScreen == nullptr || onScreen->palette != frame.palette || onScreen->dacChanges != frame.dacChanges ||
             onScreen->width != frame.width || onScreen->height != frame.height ||
             onScreen->pixels.size() != frame.pixels.size();
  if (s != drawnSurface_ || s->w != surfaceWidth_ || s->h != surfaceHeight_ || frame.width != frameWidth_ ||
      frame.height != frameHeight_) {
    layout(s, frame);
    all = true;
  }
  if (rect_.width <= 0 || rect_.height <= 0) return;

  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  if (s->format->BytesPerPixel == 2)
    draw<std::uint16_t>(s, frame, onScreen, all);
  else
    draw<std::uint32_t>(s, frame, onScreen, all);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (all) {
    dirty_.clear();
    dirty_.push_back(SDL_Rect{rect_.x, rect_.y, rect_.width, rect_.height});
  }
}

template <typename Pixel>
void SurfacePresenter::draw(SDL_Surface* s, const machine::Frame& frame, const machine::Frame* onScreen, bool all) {
  // Source rows are met top to bottom; the colours follow the DAC changes
  // made while the beam drew the frame.
  machine::RowColours colours(frame);
  const auto width = static_cast<std::size_t>(frame.width);
  int spanOf = -1;  // the source row whose changed columns are in first..last
  int first = 0, last = -1;
  int outFirst = 0, outLast = -1;
  const Pixel* drawn = nullptr;  // the output row already showing source row spanOf
  for (int y = 0; y < rect_.height; ++y) {
    const int sy = sourceRow_[static_cast<std::size_t>(y)];
    const std::uint8_t* src = frame.pixels.data() + static_cast<std::size_t>(sy) * width;
    auto* dst = reinterpret_cast<Pixel*>(static_cast<std::uint8_t*>(s->pixels) +
                                         static_cast<std::ptrdiff_t>(rect_.y + y) * s->pitch) +
                rect_.x;
    if (sy != spanOf) {
      spanOf = sy;
      drawn = nullptr;
      if (colours.moveTo(sy)) {
        for (std::size_t i = 0; i < lut_.size(); ++i) {
          const machine::Rgb6 c = colours.colours()[i];
          lut_[i] =
              SDL_MapRGB(s->format, machine::Expand6To8(c.r), machine::Expand6To8(c.g), machine::Expand6To8(c.b));
        }
      }
      if (all) {
        first = 0;
        last = frame.width - 1;
      } else {
        const std::uint8_t* old = onScreen->pixels.data() + static_cast<std::size_t>(sy) * width;
        first = 0;
        last = -1;
        if (std::memcmp(src, old, width) != 0) {
          first = FirstDifference(src, old, width);
          last = LastDifference(src, old, width);
        }
      }
      if (last >= first) {
        // The output columns showing source columns first..last.
        const auto begin = sourceColumn_.begin();
        outFirst = static_cast<int>(std::lower_bound(begin, sourceColumn_.end(), first) - begin);
        outLast = static_cast<int>(std::upper_bound(begin, sourceColumn_.end(), last) - begin) - 1;
      }
    }
    if (last < first || outLast < outFirst) continue;
    if (drawn == nullptr) {
      switch (repeat_) {
        case 1: DrawRepeated<1>(src, first, last, lut_, dst); break;
        case 2: DrawRepeated<2>(src, first, last, lut_, dst); break;
        case 3: DrawRepeated<3>(src, first, last, lut_, dst); break;
        case 4: DrawRepeated<4>(src, first, last, lut_, dst); break;
        default:
          for (int x = outFirst; x <= outLast; ++x)
            dst[x] = static_cast<Pixel>(lut_[src[sourceColumn_[static_cast<std::size_t>(x)]]]);
      }
      drawn = dst;
    } else {
      // The same source row again, a line further down.
      std::memcpy(dst + outFirst, drawn + outFirst, static_cast<std::size_t>(outLast - outFirst + 1) * sizeof(Pixel));
    }
    if (!all) addDirty(SDL_Rect{rect_.x + outFirst, rect_.y + y, outLast - outFirst + 1, 1});
  }
}

void SurfacePresenter::present() {
  // Each rectangle is one request to the display server; past a few dozen,
  // one covering them all is cheaper.
  constexpr std::size_t kMaxRects = 48;
  if (wholeSurfaceDirty_) {
    SDL_UpdateWindowSurface(window_);
  } else if (dirty_.size() > kMaxRects) {
    SDL_Rect u = dirty_.front();
    for (const SDL_Rect& r : dirty_) SDL_UnionRect(&u, &r, &u);
    SDL_UpdateWindowSurfaceRects(window_, &u, 1);
  } else if (!dirty_.empty()) {
    SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), static_cast<int>(dirty_.size()));
  }
  wholeSurfaceDirty_ = false;
  dirty_.clear();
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
    const std::uint8_t* row = static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) {
      std::uint32_t pixel = 0;
      if (s->format->BytesPerPixel == 2)
        pixel = reinterpret_cast<const std::uint16_t*>(row)[x];
      else
        pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
      std::uint8_t r = 0, g = 0, b = 0;
      SDL_GetRGB(pixel, s->format, &r, &g, &b);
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
