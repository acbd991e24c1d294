#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/window/presenter.h"

namespace amber::host {

// Draws straight into the window's own pixels (shared memory with the display
// server) and hands over only the parts of rows that changed. For hosts whose graphics
// are rendered by the processor anyway, where a renderer would stretch and
// copy the whole window every frame.
class SurfacePresenter final : public Presenter {
 public:
  static std::unique_ptr<SurfacePresenter> Create(SDL_Window* window, std::string* error);

  void prepare(const machine::Frame& frame, const machine::Frame* onScreen) override;
  void clear() override;
  void present() override;
  PixelRect pictureRect() const override;
  RgbImage capture() override;
  const char* name() const override { return "surface"; }

 private:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  SDL_Surface* surface();
  void layout(SDL_Surface* s, const machine::Frame& frame);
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
  std::vector<int> sourceRow_;     // per output row of the picture
  std::array<std::uint32_t, 256> lut_{};
  std::vector<SDL_Rect> dirty_;  // parts of the window changed since the last present
  bool wholeSurfaceDirty_ = false;
};

}  // namespace amber::host
