#pragma once
#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/window/picture_rect.h"
#include "platform/machine/frame.h"

namespace amber::host {

// Puts emulated frames into the window: 4:3 in the largest rectangle that
// fits, black around it. Drawing happens in a back buffer (prepare), the
// window changes at present().
class Presenter {
 public:
  virtual ~Presenter() = default;

  // Draws frame into the back buffer. onScreen is the frame the window shows
  // now, to draw only what changed; nullptr redraws everything (first frame,
  // window resized or exposed).
  virtual void prepare(const machine::Frame& frame, const machine::Frame* onScreen) = 0;
  // A black window (nothing to show yet).
  virtual void clear() = 0;
  virtual void present() = 0;
  // Where the picture lies in the window, in output pixels.
  virtual PixelRect pictureRect() const = 0;
  // The whole output as the window shows it.
  virtual RgbImage capture() = 0;
  virtual const char* name() const = 0;
};

}  // namespace amber::host
