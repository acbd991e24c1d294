/*
 * Drives a slideshow by ordering mode, palette and pixel requests on the guest channel. The shown_
 * pointer remembers the palette on screen, because the next show() or leave() has to fade it out;
 * the picture's palette must therefore outlive its display. Once a request in show() fails, gone_
 * makes later calls return without touching the channel.
 */
#include "guest_slide_screen.h"

#include <vector>

namespace orbix {
namespace {

constexpr std::uint8_t kMode13h = 0x13;
constexpr std::uint8_t kTextMode = 0x03;
constexpr std::size_t kDacBytes = 256 * 3;

}  // namespace

bool GuestSlideScreen::fade(const std::uint8_t* palette, bool in) {
  std::vector<std::uint8_t> levels(kDacBytes);
  for (int step = 1; step <= kFadeSteps; ++step) {
    // Fading out ends at k = 0, which is full black. At k = 8 a level of 63 becomes 63 * 8 / 16 =
    // 31.
    const int k = in ? step : kFadeSteps - step;
    for (std::size_t i = 0; i < kDacBytes; ++i) levels[i] = static_cast<std::uint8_t>(palette[i] * k / kFadeSteps);
    // Each upload waits for the retrace: one step a refresh.
    if (!channel_.setDac(0, levels)) return false;
  }
  return true;
}

bool GuestSlideScreen::show(const IndexedPicture& picture) {
  if (gone_) return false;
  bool ok = true;
  if (!inGraphics_) {
    ok = channel_.setMode(kMode13h);
    inGraphics_ = ok;
  }
  // Ends with a black DAC, so the explicit blackout below is needed only for the first picture.
  if (ok && shown_ != nullptr) ok = fade(shown_, false);
  // Black first, so that the new picture never shows in the old colours.
  if (ok && shown_ == nullptr) ok = channel_.setDac(0, std::vector<std::uint8_t>(kDacBytes, 0));
  if (ok) ok = channel_.putPicture(0, 0, picture.width, picture.height,
                                   {picture.pixels, static_cast<std::size_t>(picture.width * picture.height)});
  if (ok) ok = fade(picture.palette, true);
  if (ok) shown_ = picture.palette;
  gone_ = !ok;
  return ok;
}

SlideScreen::Wait GuestSlideScreen::wait(std::uint32_t ms) {
  if (gone_) return Wait::Gone;
  const auto end = channel_.hold(ms);
  if (!end || *end == amber::guest::HoldEnd::Break) {
    // A break leaves gone_ false, so leave() can still restore text mode; a lost channel sets it.
    gone_ = !end;
    return Wait::Gone;
  }
  if (*end == amber::guest::HoldEnd::TimeUp) return Wait::TimeUp;
  // Takes the key that ended the hold, so it does not stay waiting.
  if (!channel_.readKey()) gone_ = true;
  return Wait::Key;
}

void GuestSlideScreen::leave() {
  if (gone_ || !inGraphics_) return;
  if (shown_ != nullptr && !fade(shown_, false)) return;
  channel_.setMode(kTextMode);
}

}  // namespace orbix
