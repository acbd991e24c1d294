#include "slideshow.h"

namespace orbix {

void RunSlideshow(SlideScreen& screen, std::span<const IndexedPicture> pictures, std::uint32_t holdMs) {
  // A key typed before we started (the user has seen enough already).
  if (screen.wait(0) == SlideScreen::Wait::TimeUp) {
    for (const IndexedPicture& picture : pictures) {
      if (!screen.show(picture)) break;
      if (screen.wait(holdMs) != SlideScreen::Wait::TimeUp) break;
    }
  }
  screen.leave();
}

}  // namespace orbix
