#pragma once
#include <array>
#include <cstdint>

#include "guest_channel.h"
#include "slideshow.h"

namespace orbix {

// The slideshow on the emulated PC's own screen, through the guest channel:
// mode 13h, each picture put while the DAC is black and faded in, faded out
// before the next; text mode 3 at the end.
class GuestSlideScreen final : public SlideScreen {
 public:
  // Steps of a fade, one refresh each.
  static constexpr int kFadeSteps = 16;

  explicit GuestSlideScreen(GuestChannel& channel) : channel_(channel) {}

  bool show(const IndexedPicture& picture) override;
  Wait wait(std::uint32_t ms) override;
  void leave() override;

 private:
  bool fade(const std::uint8_t* palette, bool in);

  GuestChannel& channel_;
  bool inGraphics_ = false;
  const std::uint8_t* shown_ = nullptr;  // the palette of the picture on screen
  bool gone_ = false;
};

}  // namespace orbix
