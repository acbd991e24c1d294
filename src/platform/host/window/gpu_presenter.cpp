#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/host/common/palette_table.h"
#include "platform/host/common/sharp_scale.h"
#include "platform/host/window/presenter.h"

namespace amber::host {

// Draws through an SDL renderer. The frame goes into a texture at the mode's
// own size; the graphics hardware enlarges it by each axis's whole multiple
// (nearest neighbour) into a second texture, and stretches that to the
// picture's place with linear filtering. Where the window is smaller than
// the mode on either axis, averaging is needed, which texture filtering does
// not do: the processor scales the picture then (host/common/sharp_scale.h)
// and the texture is drawn as it is.
class GpuPresenter final : public Presenter {
 public:
  void prepare(const machine::Frame& frame, const machine::Frame* onScreen) override;
  void clear() override;
  void present() override;
  PixelRect pictureRect() const override;
  void setOverlay(const OverlayImage* overlay) override { overlay_ = overlay; }
  RgbImage capture() override;
  const char* name() const override { return "renderer"; }

 private:
  friend std::unique_ptr<Presenter> CreateGpuPresenter(SDL_Window* window, bool wholeMultiples, std::string* error);
  GpuPresenter(SdlRenderer renderer, bool wholeMultiples)
      : renderer_(std::move(renderer)), wholeMultiples_(wholeMultiples) {}
  // A texture of the size and kind asked for in *texture, made anew when it differs.
  bool ensure(SdlTexture& texture, int width, int height, int access, SDL_ScaleMode scale);
  ScaledRect placeFor(int frameWidth, int frameHeight) const;
  bool uploadOverlay();
  void draw();

  SdlRenderer renderer_;
  bool wholeMultiples_;
  SdlTexture frameTexture_;     // the frame at the mode's own size
  SdlTexture multipleTexture_;  // ... enlarged by the whole multiples
  SdlTexture scaledTexture_;    // ... or scaled by the processor to the picture's size
  SdlTexture overlayTexture_;
  bool hasPicture_ = false;
  bool scaledOnProcessor_ = false;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  PixelRect rect_{};
  SharpScaler scaler_;
  const OverlayImage* overlay_ = nullptr;
  const OverlayImage* drawnOverlay_ = nullptr;  // what the back buffer has over the picture
  std::uint64_t drawnGeneration_ = 0;
  const OverlayImage* uploadedOverlay_ = nullptr;  // what overlayTexture_ holds
  std::uint64_t uploadedGeneration_ = 0;
};

std::unique_ptr<Presenter> CreateGpuPresenter(SDL_Window* window, bool wholeMultiples, std::string* error) {
  // No vsync: presents happen when the emulated refresh is due on our own
  // clock. The emulated rates (59.94, 70.09 Hz) match no host display, and a
  // present that waited for the host's retrace would add up to a whole host
  // frame of jitter to every emulated one.
  SdlRenderer renderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
  if (!renderer) renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED));
  if (!renderer) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  auto p = std::unique_ptr<GpuPresenter>(new GpuPresenter(std::move(renderer), wholeMultiples));
  p->clear();
  p->present();
  return p;
}

bool GpuPresenter::ensure(SdlTexture& texture, int width, int height, int access, SDL_ScaleMode scale) {
  int w = 0, h = 0, a = 0;
  if (texture && SDL_QueryTexture(texture.get(), nullptr, &a, &w, &h) == 0 && w == width && h == height &&
      a == access) {
    SDL_SetTextureScaleMode(texture.get(), scale);
    return true;
  }
  texture.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, access, width, height));
  if (!texture) return false;
  SDL_SetTextureScaleMode(texture.get(), scale);
  return true;
}

ScaledRect GpuPresenter::placeFor(int frameWidth, int frameHeight) const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  return PicturePlace(w, h, frameWidth, frameHeight, wholeMultiples_);
}

void GpuPresenter::prepare(const machine::Frame& frame, const machine::Frame* /*onScreen*/) {
  if (frame.width <= 0 || frame.height <= 0) return;
  if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) return;
  const ScaledRect place = placeFor(frame.width, frame.height);
  if (place.width <= 0 || place.height <= 0) return;
  frameWidth_ = frame.width;
  frameHeight_ = frame.height;
  rect_ = {place.x, place.y, place.width, place.height};
  const bool enlarges = place.width >= frame.width && place.height >= frame.height;
  scaledOnProcessor_ = !enlarges;

  auto argb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return 0xFF000000u | PackXrgb(r, g, b); };
  RowPaletteTable<std::uint32_t, decltype(argb)> colours(frame, argb);
  const std::uint8_t* src = frame.pixels.data();

  if (enlarges) {
    if (!ensure(frameTexture_, frame.width, frame.height, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest)) return;
    void* raw = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(frameTexture_.get(), nullptr, &raw, &pitch) != 0) return;
    for (int y = 0; y < frame.height; ++y) {
      colours.moveTo(y);
      const PaletteTable<std::uint32_t>& lut = colours.table();
      auto* row =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(raw) + static_cast<std::ptrdiff_t>(y) * pitch);
      for (int x = 0; x < frame.width; ++x) row[x] = lut[src[x]];
      src += frame.width;
    }
    SDL_UnlockTexture(frameTexture_.get());
    // The whole multiples by nearest neighbour, into a texture that is then
    // stretched linearly (drawn 1:1 where the multiples are the picture).
    const int nx = std::max(1, place.width / frame.width);
    const int ny = std::max(1, place.height / frame.height);
    if (!ensure(multipleTexture_, nx * frame.width, ny * frame.height, SDL_TEXTUREACCESS_TARGET, SDL_ScaleModeLinear))
      return;
    SDL_SetRenderTarget(renderer_.get(), multipleTexture_.get());
    SDL_RenderCopy(renderer_.get(), frameTexture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
  } else {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    if (scaler_.width() != place.width || scaler_.height() != place.height ||
        scaler_.layout().columns.source() != frame.width || scaler_.layout().rows.source() != frame.height)
      scaler_.layOut(LayOutPicture(w, h, frame.width, frame.height, wholeMultiples_));
    auto xrgb = [](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return PackXrgb(r, g, b); };
    RowPaletteTable<std::uint32_t, decltype(xrgb)> rows(frame, xrgb);
    for (int y = 0; y < frame.height; ++y) {
      rows.moveTo(y);
      const PaletteTable<std::uint32_t>& lut = rows.table();
      std::uint32_t* canvas = scaler_.canvasRow(y);
      for (int x = 0; x < frame.width; ++x) canvas[x] = lut[src[x]];
      src += frame.width;
      int first = 0, last = 0;
      scaler_.rowChanged(y, 0, frame.width - 1, &first, &last);
    }
    if (!ensure(scaledTexture_, rect_.width, rect_.height, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest)) return;
    void* raw = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scaledTexture_.get(), nullptr, &raw, &pitch) != 0) return;
    for (int y = 0; y < rect_.height; ++y) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(raw) + static_cast<std::ptrdiff_t>(y) * pitch);
      scaler_.outputRow(y, 0, rect_.width - 1, row);
      for (int x = 0; x < rect_.width; ++x) row[x] |= 0xFF000000u;
    }
    SDL_UnlockTexture(scaledTexture_.get());
  }
  hasPicture_ = true;
  draw();
}

void GpuPresenter::clear() {
  hasPicture_ = false;
  draw();
}

PixelRect GpuPresenter::pictureRect() const {
  if (frameWidth_ <= 0 || frameHeight_ <= 0) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    return FitFourByThree(w, h);
  }
  const ScaledRect r = placeFor(frameWidth_, frameHeight_);
  return {r.x, r.y, r.width, r.height};
}

bool GpuPresenter::uploadOverlay() {
  const OverlayImage* o = overlay_;
  if (o == nullptr || o->width <= 0 || o->height <= 0 ||
      o->argb.size() < static_cast<std::size_t>(o->width) * static_cast<std::size_t>(o->height))
    return false;
  if (uploadedOverlay_ == o && uploadedGeneration_ == o->generation && overlayTexture_) return true;
  if (!ensure(overlayTexture_, o->width, o->height, SDL_TEXTUREACCESS_STREAMING, SDL_ScaleModeNearest)) return false;
  // Straight alpha, as the renderer's blending takes it.
  SDL_SetTextureBlendMode(overlayTexture_.get(), SDL_BLENDMODE_BLEND);
  SDL_UpdateTexture(overlayTexture_.get(), nullptr, o->argb.data(), o->width * 4);
  uploadedOverlay_ = o;
  uploadedGeneration_ = o->generation;
  return true;
}

void GpuPresenter::draw() {
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  if (hasPicture_) {
    const SDL_Rect dst{rect_.x, rect_.y, rect_.width, rect_.height};
    SDL_RenderCopy(renderer_.get(), scaledOnProcessor_ ? scaledTexture_.get() : multipleTexture_.get(), nullptr, &dst);
  }
  drawnOverlay_ = overlay_;
  drawnGeneration_ = overlay_ != nullptr ? overlay_->generation : 0;
  if (uploadOverlay()) {
    const SDL_Rect dst{overlay_->x, overlay_->y, overlay_->width, overlay_->height};
    SDL_RenderCopy(renderer_.get(), overlayTexture_.get(), nullptr, &dst);
  }
}

void GpuPresenter::present() {
  // An overlay set, changed or taken away since the picture was drawn.
  if (drawnOverlay_ != overlay_ || (overlay_ != nullptr && drawnGeneration_ != overlay_->generation)) draw();
  SDL_RenderPresent(renderer_.get());
}

RgbImage GpuPresenter::capture() {
  // The back buffer is undefined after a present: draw the picture again.
  draw();
  RgbImage out;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  out.width = w;
  out.height = h;
  out.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGB24, out.rgb.data(), w * 3) != 0) return {};
  return out;
}

}  // namespace amber::host
