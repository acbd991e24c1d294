#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/common/palette_table.h"
#include "platform/host/common/sharp_scale.h"
#include "platform/host/window/presenter.h"

namespace amber::host {

namespace {

// Whether the window's pixels are of a size drawn here: 32 bits (depth 24 or
// 32) or 16 (depth 15 or 16); the colours are mapped to the window's own
// format either way.
bool DrawablePixels(const SDL_Surface* s) { return s->format->BytesPerPixel == 4 || s->format->BytesPerPixel == 2; }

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

// Pixels into the display server's image. Made first in a row of our own
// and copied in whole with the C library's copy (its widest stores), they
// cost about half what the scaler's own narrower stores into that memory
// did (a 1024x768 or 1280x960 picture drawn anew at every refresh).
void CopyPixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
  std::memcpy(dst, src, count * sizeof(std::uint32_t));
}

// How the window's pixels pack the 8-bit components of the scaler's
// 0x00RRGGBB pixels.
struct Packing {
  bool same = false;  // 32 bits laid out as 0x00RRGGBB already
  int rShift = 0, gShift = 0, bShift = 0, rLoss = 0, gLoss = 0, bLoss = 0;
  std::uint32_t alpha = 0;

  explicit Packing(const SDL_PixelFormat* f)
      : same(f->BytesPerPixel == 4 && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu &&
             f->Amask == 0),
        rShift(f->Rshift),
        gShift(f->Gshift),
        bShift(f->Bshift),
        rLoss(f->Rloss),
        gLoss(f->Gloss),
        bLoss(f->Bloss),
        alpha(f->Amask) {}

  std::uint32_t pack(std::uint32_t p) const {
    return (((p >> 16) & 0xFFu) >> rLoss << rShift) | (((p >> 8) & 0xFFu) >> gLoss << gShift) |
           ((p & 0xFFu) >> bLoss << bShift) | alpha;
  }
};

// Straight-alpha ARGB over an opaque 0x00RRGGBB pixel.
std::uint32_t Over(std::uint32_t argb, std::uint32_t under) {
  const std::uint32_t a = argb >> 24;
  if (a == 0) return under;
  if (a == 255) return argb & 0x00FFFFFFu;
  return MixPixels(argb & 0x00FFFFFFu, under, a + (a >> 7));
}

// The part of the window an overlay covers, or an empty one when the image
// does not hold the pixels its size says.
SDL_Rect OverlayArea(const OverlayImage* o) {
  if (o == nullptr || o->width <= 0 || o->height <= 0 ||
      o->argb.size() < static_cast<std::size_t>(o->width) * static_cast<std::size_t>(o->height))
    return {0, 0, 0, 0};
  return {o->x, o->y, o->width, o->height};
}

}  // namespace

// Draws straight into the window's own pixels (shared memory with the display
// server) and hands over only the parts of rows that changed. For hosts whose
// graphics are rendered by the processor anyway, where a renderer would
// stretch and copy the whole window every frame. The frame is turned into
// colours at the mode's own size (one lookup a source pixel, however large
// the window) and scaled from there; a changed source pixel redraws the
// output pixels that show anything of it, its neighbours' mixed edges
// included.
class SurfacePresenter final : public Presenter {
 public:
  void prepare(const machine::Frame& frame, const machine::Frame* onScreen) override;
  void clear() override;
  void present() override;
  PixelRect pictureRect() const override;
  void setOverlay(const OverlayImage* overlay) override { overlay_ = overlay; }
  RgbImage capture() override;
  const char* name() const override { return "surface"; }

 private:
  friend std::unique_ptr<Presenter> CreateSurfacePresenter(SDL_Window* window, bool wholeMultiples, std::string* error);
  SurfacePresenter(SDL_Window* window, bool wholeMultiples) : window_(window), wholeMultiples_(wholeMultiples) {}
  SDL_Surface* surface();
  void layout(SDL_Surface* s, const machine::Frame& frame);
  // Window row y, columns x0..x1 as they should look: black, the picture
  // and the overlay over both.
  void compose(SDL_Surface* s, int y, int x0, int x1);
  template <typename Pixel>
  void packInto(SDL_Surface* s, int y, int x0, int x1);
  // Brings the overlay in the window up to date with overlay_.
  void composeOverlay(SDL_Surface* s);
  void addDirty(const SDL_Rect& r);

  SDL_Window* window_;
  bool wholeMultiples_;
  // The layout the surface was last drawn with; any change redraws it all.
  SDL_Surface* drawnSurface_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  bool hasPicture_ = false;
  SharpScaler scaler_;
  PixelRect rect_{};
  std::vector<int> spanFirst_, spanLast_;  // per source row: the output columns it changed this frame
  std::vector<std::uint32_t> row_;         // a window row before it goes into the window's pixels
  // What row_ holds of the picture: source row `source` alone, scaled, in
  // output columns first..last of the picture (source -1: nothing to reuse).
  struct MadeRow {
    int source = -1, first = 0, last = -1;
  } madeRow_;
  std::vector<SDL_Rect> dirty_;            // parts of the window changed since the last present
  bool wholeSurfaceDirty_ = false;
  const OverlayImage* overlay_ = nullptr;
  // The overlay as blended into the window now (image null: none).
  const OverlayImage* shownOverlay_ = nullptr;
  std::uint64_t shownGeneration_ = 0;
  SDL_Rect shownArea_{0, 0, 0, 0};
  std::vector<std::uint32_t> shownPixels_;  // its pixels as blended in
};

std::unique_ptr<Presenter> CreateSurfacePresenter(SDL_Window* window, bool wholeMultiples, std::string* error) {
  auto p = std::unique_ptr<SurfacePresenter>(new SurfacePresenter(window, wholeMultiples));
  SDL_Surface* s = p->surface();
  if (s == nullptr) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  if (!DrawablePixels(s)) {
    if (error)
      *error = "the window's pixels are " + std::to_string(s->format->BitsPerPixel) + "-bit, neither 16 nor 32";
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
  if (frameWidth_ <= 0 || frameHeight_ <= 0) return FitFourByThree(w, h);
  const ScaledRect r = PicturePlace(w, h, frameWidth_, frameHeight_, wholeMultiples_);
  return {r.x, r.y, r.width, r.height};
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
  hasPicture_ = false;
  madeRow_ = {};
  shownOverlay_ = nullptr;  // painted over: blended in again at the present
  wholeSurfaceDirty_ = true;
}

void SurfacePresenter::layout(SDL_Surface* s, const machine::Frame& frame) {
  drawnSurface_ = s;
  surfaceWidth_ = s->w;
  surfaceHeight_ = s->h;
  frameWidth_ = frame.width;
  frameHeight_ = frame.height;
  scaler_.layOut(LayOutPicture(s->w, s->h, frame.width, frame.height, wholeMultiples_));
  const ScaledRect r = scaler_.layout().rect;
  rect_ = {r.x, r.y, r.width, r.height};
  spanFirst_.assign(static_cast<std::size_t>(frame.height), 0);
  spanLast_.assign(static_cast<std::size_t>(frame.height), -1);
  row_.assign(static_cast<std::size_t>(s->w), 0);
  madeRow_ = {};
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  shownOverlay_ = nullptr;
  wholeSurfaceDirty_ = true;
}

void SurfacePresenter::prepare(const machine::Frame& frame, const machine::Frame* onScreen) {
  if (frame.width <= 0 || frame.height <= 0) return;
  if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) return;
  SDL_Surface* s = surface();
  if (s == nullptr) return;

  bool all = onScreen == nullptr || !hasPicture_ || onScreen->palette != frame.palette ||
             onScreen->dacChanges != frame.dacChanges || onScreen->width != frame.width ||
             onScreen->height != frame.height || onScreen->pixels.size() != frame.pixels.size();
  if (s != drawnSurface_ || s->w != surfaceWidth_ || s->h != surfaceHeight_ || frame.width != frameWidth_ ||
      frame.height != frameHeight_) {
    layout(s, frame);
    all = true;
  }
  hasPicture_ = true;
  if (rect_.width <= 0 || rect_.height <= 0) return;
  madeRow_ = {};  // the canvas changes now

  // Source rows top to bottom, in the colours the DAC had as the beam drew
  // each; only their changed columns are looked up and scaled again.
  auto xrgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return PackXrgb(r, g, b); };
  RowPaletteTable<std::uint32_t, decltype(xrgb)> colours(frame, xrgb);
  const auto width = static_cast<std::size_t>(frame.width);
  for (int sy = 0; sy < frame.height; ++sy) {
    colours.moveTo(sy);
    const std::uint8_t* src = frame.pixels.data() + static_cast<std::size_t>(sy) * width;
    int first = 0, last = frame.width - 1;
    if (!all) {
      const std::uint8_t* old = onScreen->pixels.data() + static_cast<std::size_t>(sy) * width;
      if (std::memcmp(src, old, width) == 0) {
        last = -1;
      } else {
        first = FirstDifference(src, old, width);
        last = LastDifference(src, old, width);
      }
    }
    const auto i = static_cast<std::size_t>(sy);
    if (last < first) {
      spanFirst_[i] = 0;
      spanLast_[i] = -1;
      continue;
    }
    std::uint32_t* canvas = scaler_.canvasRow(sy);
    const PaletteTable<std::uint32_t>& lut = colours.table();
    for (int x = first; x <= last; ++x) canvas[x] = lut[src[x]];
    scaler_.rowChanged(sy, first, last, &spanFirst_[i], &spanLast_[i]);
  }

  // Each output row again where any source row it shows changed.
  const ScaleAxis& rows = scaler_.layout().rows;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int y = 0; y < rect_.height; ++y) {
    int first = 0, last = rect_.width - 1;
    if (!all) {
      first = rect_.width;
      last = -1;
      for (int k = 0; k < rows.taps(y); ++k) {
        const auto sy = static_cast<std::size_t>(rows.tapSource(y, k));
        if (spanLast_[sy] < spanFirst_[sy]) continue;
        first = std::min(first, spanFirst_[sy]);
        last = std::max(last, spanLast_[sy]);
      }
      if (last < first) continue;
    }
    compose(s, rect_.y + y, rect_.x + first, rect_.x + last);
    if (!all) addDirty(SDL_Rect{rect_.x + first, rect_.y + y, last - first + 1, 1});
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  if (all) {
    dirty_.clear();
    dirty_.push_back(SDL_Rect{rect_.x, rect_.y, rect_.width, rect_.height});
  }
}

void SurfacePresenter::compose(SDL_Surface* s, int y, int x0, int x1) {
  x0 = std::max(x0, 0);
  x1 = std::min(x1, s->w - 1);
  if (y < 0 || y >= s->h || x1 < x0) return;
  const Packing packing(s->format);
  auto* window = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                  static_cast<std::ptrdiff_t>(y) * s->pitch);
  // Made in a row of our own, then copied into the window's pixels.
  if (row_.size() < static_cast<std::size_t>(s->w)) row_.resize(static_cast<std::size_t>(s->w));
  std::uint32_t* line = row_.data();
  const SDL_Rect area = OverlayArea(overlay_);
  const int o0 = std::max(x0, area.x), o1 = std::min(x1, area.x + area.w - 1);
  const bool overlaid = shownOverlay_ != nullptr && shownOverlay_ == overlay_ &&
                        shownGeneration_ == overlay_->generation && y >= area.y && y < area.y + area.h && o0 <= o1;
  const bool picture = hasPicture_ && drawnSurface_ == s && y >= rect_.y && y < rect_.y + rect_.height;
  const int p0 = picture ? std::max(x0, rect_.x) : x1 + 1;
  const int p1 = picture ? std::min(x1, rect_.x + rect_.width - 1) : x1;
  if (p1 < p0) {
    std::fill(line + x0, line + x1 + 1, 0u);
    madeRow_.source = -1;
  } else {
    std::fill(line + x0, line + p0, 0u);
    std::fill(line + p1 + 1, line + x1 + 1, 0u);
    const int py = y - rect_.y, first = p0 - rect_.x, last = p1 - rect_.x;
    // A source row scaled across and nothing more, with nothing over it,
    // goes into the window straight from the scaler.
    if (packing.same && !overlaid)
      if (const std::uint32_t* plain = scaler_.plainRow(py)) {
        CopyPixels(window + x0, line + x0, static_cast<std::size_t>(p0 - x0));
        CopyPixels(window + p0, plain + first, static_cast<std::size_t>(last - first + 1));
        CopyPixels(window + p1 + 1, line + p1 + 1, static_cast<std::size_t>(x1 - p1));
        return;
      }
    // An output row that shows one source row alone, as the row made last
    // did, is that row again: most rows of an enlarged picture are.
    const ScaleAxis& rows = scaler_.layout().rows;
    const int source = rows.taps(py) == 1 ? rows.tapSource(py, 0) : -1;
    if (source < 0 || source != madeRow_.source || first < madeRow_.first || last > madeRow_.last) {
      scaler_.outputRow(py, first, last, line + rect_.x);
      madeRow_ = {source, first, last};
    }
  }
  if (overlaid) {
    const std::uint32_t* argb =
        overlay_->argb.data() + static_cast<std::size_t>(y - area.y) * static_cast<std::size_t>(area.w);
    for (int x = o0; x <= o1; ++x) line[x] = Over(argb[x - area.x], line[x]);
    madeRow_.source = -1;
  }
  if (packing.same) {
    CopyPixels(window + x0, line + x0, static_cast<std::size_t>(x1 - x0 + 1));
    return;
  }
  if (s->format->BytesPerPixel == 2)
    packInto<std::uint16_t>(s, y, x0, x1);
  else
    packInto<std::uint32_t>(s, y, x0, x1);
}

template <typename Pixel>
void SurfacePresenter::packInto(SDL_Surface* s, int y, int x0, int x1) {
  const Packing packing(s->format);
  auto* dst =
      reinterpret_cast<Pixel*>(static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
  for (int x = x0; x <= x1; ++x) dst[x] = static_cast<Pixel>(packing.pack(row_[static_cast<std::size_t>(x)]));
}

void SurfacePresenter::composeOverlay(SDL_Surface* s) {
  const bool same = shownOverlay_ == overlay_ && (overlay_ == nullptr || shownGeneration_ == overlay_->generation);
  if (same) return;
  const SDL_Rect before = shownOverlay_ != nullptr ? shownArea_ : SDL_Rect{0, 0, 0, 0};
  const SDL_Rect after = OverlayArea(overlay_);
  const bool inPlace = shownOverlay_ != nullptr && shownOverlay_ == overlay_ && before.x == after.x &&
                       before.y == after.y && before.w == after.w && before.h == after.h &&
                       shownPixels_.size() == overlay_->argb.size();
  shownOverlay_ = after.w > 0 ? overlay_ : nullptr;
  shownGeneration_ = overlay_ != nullptr ? overlay_->generation : 0;
  shownArea_ = after;
  const SDL_Rect whole{0, 0, s->w, s->h};
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  if (inPlace) {
    // The same overlay, new contents (a clock that moved on): only the parts
    // of its rows that differ from what is blended in now.
    const auto width = static_cast<std::size_t>(after.w);
    for (int y = 0; y < after.h; ++y) {
      const std::uint32_t* now = overlay_->argb.data() + static_cast<std::size_t>(y) * width;
      std::uint32_t* was = shownPixels_.data() + static_cast<std::size_t>(y) * width;
      if (std::memcmp(now, was, width * 4) == 0) continue;
      const auto* a = reinterpret_cast<const std::uint8_t*>(now);
      const auto* b = reinterpret_cast<const std::uint8_t*>(was);
      const int first = FirstDifference(a, b, width * 4) / 4, last = LastDifference(a, b, width * 4) / 4;
      std::memcpy(was + first, now + first, static_cast<std::size_t>(last - first + 1) * 4);
      SDL_Rect span{after.x + first, after.y + y, last - first + 1, 1}, r;
      if (!SDL_IntersectRect(&span, &whole, &r)) continue;
      compose(s, r.y, r.x, r.x + r.w - 1);
      addDirty(r);
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return;
  }
  if (shownOverlay_ != nullptr)
    shownPixels_ = overlay_->argb;
  else
    shownPixels_.clear();
  for (const SDL_Rect& area : {before, after}) {
    SDL_Rect r;
    if (area.w <= 0 || !SDL_IntersectRect(&area, &whole, &r)) continue;
    for (int y = r.y; y < r.y + r.h; ++y) compose(s, y, r.x, r.x + r.w - 1);
    dirty_.push_back(r);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

void SurfacePresenter::present() {
  if (SDL_Surface* s = surface()) composeOverlay(s);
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
