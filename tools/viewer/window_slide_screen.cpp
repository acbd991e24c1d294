/*
 * Shows palette pictures in an SDL window. open() must succeed before show() or wait() is called.
 * show() expands a picture to RGBA, uploads it to a texture and draws it; wait() runs the event
 * loop and redraws from that same texture when the window is uncovered or resized. The destructor
 * releases whatever open() got as far as creating.
 */
#include "window_slide_screen.h"

#include <vector>

#include "letterbox.h"
#include "platform/machine/palette.h"

namespace orbix {
namespace {

// Already 4:3, so a 320x200 picture filling it is scaled by 3 across and 3.6 down.
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;
constexpr double kScreenAspect = 4.0 / 3.0;

// SDL falls back to drivers that draw into memory when no display answers;
// a window there could never be seen nor get a key, so they count as none.
bool HasRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_GetNumVideoDisplays() < 1) return false;
  for (const char* offscreen : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(driver, offscreen) == 0) return false;
  return true;
}

}  // namespace

// Children go before their parents: texture, renderer, window, then SDL itself. Each is checked
// because open() may have stopped part way.
WindowSlideScreen::~WindowSlideScreen() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_) SDL_Quit();
}

bool WindowSlideScreen::open(std::string* error) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = std::string("no display available: ") + SDL_GetError();
    return false;
  }
  // Set before the display check, so that the destructor shuts SDL down even when open() fails
  // there.
  sdl_ = true;
  if (!HasRealDisplay()) {
    const char* driver = SDL_GetCurrentVideoDriver();
    *error = std::string("no display available (only the ") + (driver ? driver : "no") + " video driver answered)";
    return false;
  }
  // SDL reads this hint when a texture is created, so it has to be set before the first show().
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  window_ = SDL_CreateWindow("ORBIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(window_);
  return true;
}

bool WindowSlideScreen::show(const IndexedPicture& picture) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(picture.width * picture.height) * 4);
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    const std::uint8_t* rgb = picture.palette + picture.pixels[i] * 3;
    rgba[i * 4 + 0] = amber::machine::Expand6To8(rgb[0]);
    rgba[i * 4 + 1] = amber::machine::Expand6To8(rgb[1]);
    rgba[i * 4 + 2] = amber::machine::Expand6To8(rgb[2]);
    rgba[i * 4 + 3] = 255;
  }
  // Made once at the first picture's size and then reused, so the pictures of one show must share
  // the same size.
  if (texture_ == nullptr)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width,
                                 picture.height);
  if (texture_ == nullptr || SDL_UpdateTexture(texture_, nullptr, rgba.data(), picture.width * 4) != 0) return false;
  SDL_SetWindowTitle(window_, (std::string("ORBIX - ") + picture.name).c_str());
  draw();
  return true;
}

void WindowSlideScreen::draw() {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  const Placement place = Letterbox(kScreenAspect, outW, outH);
  const SDL_Rect dest{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (texture_ != nullptr) SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  SDL_RenderPresent(renderer_);
}

SlideScreen::Wait WindowSlideScreen::wait(std::uint32_t ms) {
  // A fixed end time keeps other events from prolonging the wait: with 3000 ms, an event after
  // 1200 leaves 1800. Once time is up, the timeout of 0 still takes events already queued, which
  // is how wait(0) finds a key pressed earlier.
  const Uint64 end = SDL_GetTicks64() + ms;
  for (;;) {
    const Uint64 now = SDL_GetTicks64();
    SDL_Event event;
    const int timeout = now >= end ? 0 : static_cast<int>(end - now);
    if (SDL_WaitEventTimeout(&event, timeout) == 0) {
      if (SDL_GetTicks64() >= end) return Wait::TimeUp;
      continue;
    }
    switch (event.type) {
      case SDL_QUIT: return Wait::Gone;
      case SDL_KEYDOWN:
        // Auto-repeat from a key held down does not count as a new key.
        if (!event.key.repeat) return Wait::Key;
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          draw();
        break;
      default: break;
    }
  }
}

}  // namespace orbix
