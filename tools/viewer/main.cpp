// ORBIX: the demo's picture viewer. Shows the pictures in ./pictures one after
// another in a window, then a few it paints itself; any key shows the next,
// Esc or a key on the last one ends it.
#include <SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drawn_pictures.h"
#include "letterbox.h"
#include "picture.h"
#include "picture_list.h"

namespace orbix {
namespace {

constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;

struct Viewer {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;

  ~Viewer() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

// SDL falls back to drivers that draw into memory when no display answers;
// a window there could never be seen nor get a key, so they count as none.
bool HasRealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || SDL_GetNumVideoDisplays() < 1) return false;
  for (const char* offscreen : {"offscreen", "dummy", "evdev"})
    if (SDL_strcasecmp(driver, offscreen) == 0) return false;
  return true;
}

int Fail(const char* what) {
  std::fprintf(stderr, "orbix: %s: %s\n", what, SDL_GetError());
  return 1;
}

bool ShowPicture(Viewer& v, const Picture& picture, std::size_t index, std::size_t count) {
  if (v.texture) SDL_DestroyTexture(v.texture);
  v.texture = SDL_CreateTexture(v.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, picture.width,
                                picture.height);
  if (!v.texture || SDL_UpdateTexture(v.texture, nullptr, picture.rgba.data(), picture.width * 4) != 0) return false;
  const std::string title =
      "ORBIX - " + picture.name + " (" + std::to_string(index + 1) + "/" + std::to_string(count) + ")";
  SDL_SetWindowTitle(v.window, title.c_str());
  return true;
}

void Draw(Viewer& v, const Picture& picture) {
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(v.renderer, &outW, &outH);
  const Placement place = Letterbox(picture.displayAspect, outW, outH);
  const SDL_Rect dest{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(v.renderer, 0, 0, 0, 255);
  SDL_RenderClear(v.renderer);
  SDL_RenderCopy(v.renderer, v.texture, nullptr, &dest);
  SDL_RenderPresent(v.renderer);
}

int Run() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail("no display available");
  Viewer v;
  if (!HasRealDisplay()) {
    std::fprintf(stderr, "orbix: no display available (only the %s video driver answered)\n",
                 SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "no");
    return 1;
  }

  std::vector<Picture> pictures = LoadPictures(PictureFiles("pictures"));
  for (Picture& drawn : DrawnPictures()) pictures.push_back(std::move(drawn));

  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  v.window = SDL_CreateWindow("ORBIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowWidth, kWindowHeight,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!v.window) return Fail("cannot open a window");
  v.renderer = SDL_CreateRenderer(v.window, -1, 0);
  if (!v.renderer) return Fail("cannot draw in the window");

  std::size_t current = 0;
  if (!ShowPicture(v, pictures[current], current, pictures.size())) return Fail("cannot show a picture");
  Draw(v, pictures[current]);
  SDL_ShowCursor(SDL_DISABLE);
  SDL_RaiseWindow(v.window);

  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        return 0;
      case SDL_KEYDOWN:
        if (event.key.repeat) break;
        if (event.key.keysym.sym == SDLK_ESCAPE || current + 1 >= pictures.size()) return 0;
        ++current;
        if (!ShowPicture(v, pictures[current], current, pictures.size())) return Fail("cannot show a picture");
        Draw(v, pictures[current]);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          Draw(v, pictures[current]);
        break;
      default:
        break;
    }
  }
  return Fail("lost the display");
}

}  // namespace
}  // namespace orbix

int main() { return orbix::Run(); }
