#pragma once
// The slideshow: each picture held a while, until the first key.
#include <cstdint>
#include <span>

#include "pictures.h"

namespace orbix {

// How long each picture is held.
constexpr std::uint32_t kHoldMs = 3000;

// Where the slideshow shows its pictures.
class SlideScreen {
 public:
  enum class Wait { TimeUp, Key, Gone };

  virtual ~SlideScreen() = default;
  // Shows a picture in place of the one before; false once the screen is gone.
  virtual bool show(const IndexedPicture& picture) = 0;
  // Waits `ms`, or until a key (which it takes). Gone: the screen is gone or
  // the user wants out.
  virtual Wait wait(std::uint32_t ms) = 0;
  // Done: leaves the screen as a program of the day left it (in text mode).
  virtual void leave() = 0;
};

// Shows the pictures one after the other, each for `holdMs`. A key ends the
// show at once, also one already waiting when it starts; with no key it ends
// after the last picture.
void RunSlideshow(SlideScreen& screen, std::span<const IndexedPicture> pictures, std::uint32_t holdMs = kHoldMs);

}  // namespace orbix
