#include "platform/host/window/presenter.h"

#include <SDL.h>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace amber::host {

// Draws through an SDL renderer: the frame goes into a texture at the mode's
// own size and the graphics hardware stretches it (nearest neighbour).
class GpuPresenter final : public Presenter {
 public:
  void prepare(const machine::Frame& frame, const machine::Frame* onScreen) override;
  void clear() override;
  void present() override;
  PixelRect pictureRect() const override;
  RgbImage capture() override;
  const char* name() const override { return "renderer"; }

 private:
  friend std::unique_ptr<Presenter> CreateGpuPresenter(SDL_Window* window, std::string* error);
  explicit GpuPresenter(SdlRenderer renderer) : renderer_(std::move(renderer)) {}
  bool ensureTexture(int width, int height);
  void draw();

  SdlRenderer renderer_;
  SdlTexture texture_;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool hasPicture_ = false;
  std::array<std::uint32_t, 256> lut_{};
};

std::unique_ptr<Presenter> CreateGpuPresenter(SDL_Window* window, std::string* error) {
  // No vsync: presents happen when the emulated refresh is due on our own
  // clock. The emulated rates (59.94, 70.09 Hz) match no host display, and a
  // present that waited for the host's retrace would add up to a whole host
  // frame of jitter to every emulated one.
  SdlRenderer renderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED));
  if (!renderer) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  auto p = std::unique_ptr<GpuPresenter>(new GpuPresenter(std::move(renderer)));
  p->clear();
  p->present();
  return p;
}

bool GpuPresenter::ensureTexture(int width, int height) {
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

void GpuPresenter::prepare(const machine::Frame& frame, const machine::Frame* /*onScreen*/) {
  if (frame.width <= 0 || frame.height <= 0) return;
  if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) return;
  if (!ensureTexture(frame.width, frame.height)) return;
  void* raw = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_.get(), nullptr, &raw, &pitch) != 0) return;
  const std::uint8_t* src = frame.pixels.data();
  machine::RowColours colours(frame);
  for (int y = 0; y < frame.height; ++y) {
    if (colours.moveTo(y)) {
      for (std::size_t i = 0; i < lut_.size(); ++i) {
        const machine::Rgb6 c = colours.colours()[i];
        lut_[i] = 0xFF000000u | (std::uint32_t{machine::Expand6To8(c.r)} << 16) |
                  (std::uint32_t{machine::Expand6To8(c.g)} << 8) | std::uint32_t{machine::Expand6To8(c.b)};
      }
    }
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(raw) + static_cast<std::ptrdiff_t>(y) * pitch);
    for (int x = 0; x < frame.width; ++x) row[x] = lut_[src[x]];
    src += frame.width;
  }
  SDL_UnlockTexture(texture_.get());
  hasPicture_ = true;
  draw();
}

void GpuPresenter::clear() {
  hasPicture_ = false;
  draw();
}

PixelRect GpuPresenter::pictureRect() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  return FitFourByThree(w, h);
}

void GpuPresenter::draw() {
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  if (!hasPicture_) return;
  const PixelRect r = pictureRect();
  const SDL_Rect dst{r.x, r.y, r.width, r.height};
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
}

void GpuPresenter::present() { SDL_RenderPresent(renderer_.get()); }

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
