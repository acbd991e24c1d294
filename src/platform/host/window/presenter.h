#pragma once
// How the picture reaches the window: the window itself, the presenter that
// draws the emulated frames into it, and where the 4:3 picture lies in it.
#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/window/overlay_image.h"
#include "platform/machine/frame.h"

namespace amber::host {

struct SdlWindowDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

using SdlWindow = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlRenderer = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using SdlTexture = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

// One initialisation of an SDL subsystem, undone when it goes.
class SdlSubsystem {
 public:
  SdlSubsystem() = default;
  ~SdlSubsystem() { reset(); }
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;

  bool init(Uint32 flags) {
    reset();
    if (SDL_InitSubSystem(flags) != 0) return false;
    flags_ = flags;
    return true;
  }
  void reset() {
    if (flags_ != 0) SDL_QuitSubSystem(flags_);
    flags_ = 0;
  }
  // Forgets the subsystem without undoing it (its display has gone).
  void abandon() { flags_ = 0; }

 private:
  Uint32 flags_ = 0;
};

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The largest 4:3 rectangle that fits an output of the given size, centred:
// the rest of the output is the black letterbox (or pillarbox).
PixelRect FitFourByThree(int outputWidth, int outputHeight);

// The integer scale the window opens at when none is asked for: the largest
// multiple of 640x480 that fits the usable part of the desktop, at least 1.
int DefaultScale(int usableWidth, int usableHeight);

// The scale the window opens at: `asked` (0: none asked), but never more than
// fits the usable part of the desktop (DefaultScale).
int FittingScale(int asked, int usableWidth, int usableHeight);

// Whether a loaded module (its path as the loader gives it) is part of the
// OpenGL stack SDL reaches through libGL or libEGL: glvnd's front libraries
// and dispatch, Mesa's vendor libraries, its glapi and its drivers. Those stay
// loaded, once the window has used them, until the process ends.
bool IsOpenGlModule(std::string_view path);

// Puts emulated frames into the window: 4:3 in the largest rectangle that
// fits, black around it, sharply scaled (host/common/sharp_scale.h: whole
// multiples by nearest neighbour, the rest of the way linearly, averaged
// where the window is smaller than the mode), or on request in whole
// multiples only, centred. Sizes are the window's drawable pixels. Drawing
// happens in a back buffer (prepare), the window changes at present().
//
// Two ways to do it, both kept, chosen by what draws the host's graphics:
//  - through an SDL renderer (GPU): the frame goes into a texture at the
//    mode's own size, the graphics hardware enlarges it by the whole
//    multiples into a second texture and stretches that linearly to the
//    window (where the window is smaller than the mode, the processor
//    scales it);
//  - straight into the window's own pixels (surface): the frame is turned
//    into colours at the mode's own size, scaled here, and only the parts of
//    rows that changed are scaled and handed over.
// Where OpenGL is drawn by the processor (llvmpipe and the like: virtual
// machines, Xvfb, remote desktops) a renderer stretches and copies the whole
// window in software at every refresh: measured with bench/window_pacing.sh
// --to StarField under Xvfb (llvmpipe), the program took 34 % of a core
// through the renderer and 1.1 % through the surface. With real graphics
// hardware the renderer hands the stretch to the GPU and is the one to use.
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
  // Something to draw over the picture at each present (the player's
  // timeline), alpha-blended, never into the picture; null removes it and
  // what it covered is shown again. The image stays the caller's and must
  // live while it is set; a change to it is seen by its generation. It
  // reaches the window at the next present().
  virtual void setOverlay(const OverlayImage* overlay) = 0;
  // The whole output as the window shows it.
  virtual RgbImage capture() = 0;
  virtual const char* name() const = 0;
};

// The presenters (see above); null and *error when they cannot start.
// wholeMultiples: each axis the largest whole multiple of the mode that fits.
std::unique_ptr<Presenter> CreateGpuPresenter(SDL_Window* window, bool wholeMultiples, std::string* error);
std::unique_ptr<Presenter> CreateSurfacePresenter(SDL_Window* window, bool wholeMultiples, std::string* error);

// How the picture reaches the window.
enum class PresenterKind {
  Auto,      // the graphics hardware when there is some, else the window's own pixels
  Renderer,  // always an SDL renderer
  Surface,   // always the window's own pixels
};

// The window and its presenter.
class VideoOutput {
 public:
  VideoOutput() = default;
  VideoOutput(const VideoOutput&) = delete;
  VideoOutput& operator=(const VideoOutput&) = delete;

  // scale: 640x480 multiples of the window (0: the largest that fits the
  // desktop); one that does not fit becomes the largest that does.
  // wholeMultiples: the picture in whole multiples of the mode only.
  bool open(int scale, bool fullscreen, PresenterKind kind, bool wholeMultiples, std::string* error);
  int scale() const { return scale_; }
  bool isOpen() const { return window_ != nullptr; }
  void close();
  // Forgets the window and its presenter without destroying them, as their
  // display has gone.
  void abandon();

  Presenter* presenter() const { return presenter_.get(); }
  void toggleFullscreen();
  bool fullscreen() const;
  void hide();
  SDL_Window* window() const { return window_.get(); }
  PixelRect pictureRect() const { return presenter_ ? presenter_->pictureRect() : PixelRect{}; }
  RgbImage capture() { return presenter_ ? presenter_->capture() : RgbImage{}; }

 private:
  SdlWindow window_;
  std::unique_ptr<Presenter> presenter_;
  int scale_ = 0;
};

}  // namespace amber::host
