#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host/window/presenter.h"
#include "platform/host/window/sdl_handles.h"

namespace amber::host {

// Draws through an SDL renderer: the frame goes into a texture at the mode's
// own size and the graphics hardware stretches it (nearest neighbour).
class GpuPresenter final : public Presenter {
 public:
  static std::unique_ptr<GpuPresenter> Create(SDL_Window* window, std::string* error);

  void prepare(const machine::Frame& frame, const machine::Frame* onScreen) override;
  void clear() override;
  void present() override;
  PixelRect pictureRect() const override;
  RgbImage capture() override;
  const char* name() const override { return "renderer"; }

 private:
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

}  // namespace amber::host
