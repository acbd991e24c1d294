#pragma once
#include <SDL.h>

#include <string>

#include "slideshow.h"

namespace orbix {

// The slideshow in a window of its own on the host's desktop, for the viewer
// started by hand: each picture stretched to 4:3 as large as the window allows.
class WindowSlideScreen final : public SlideScreen {
 public:
  WindowSlideScreen() = default;
  ~WindowSlideScreen() override;
  WindowSlideScreen(const WindowSlideScreen&) = delete;
  WindowSlideScreen& operator=(const WindowSlideScreen&) = delete;

  // False, with the reason, when there is no display to open a window on.
  bool open(std::string* error);

  bool show(const IndexedPicture& picture) override;
  Wait wait(std::uint32_t ms) override;
  void leave() override {}

 private:
  void draw();

  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace orbix
