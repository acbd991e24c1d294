// ORBIX: the demo's picture viewer. Run by the demo, it shows its pictures on
// the emulated PC's own screen through the guest screen channel; started by
// hand, in a window of its own. Each picture is held three seconds; the
// first key ends the show, as the demo's prompt promises.
#include <cstdio>
#include <string>

#include "guest_channel.h"
#include "guest_slide_screen.h"
#include "pictures.h"
#include "slideshow.h"
#include "window_slide_screen.h"

int main() {
  if (auto channel = orbix::GuestChannel::FromEnvironment()) {
    orbix::GuestSlideScreen screen(*channel);
    orbix::RunSlideshow(screen, orbix::Pictures());
    return 0;
  }
  orbix::WindowSlideScreen window;
  std::string why;
  if (!window.open(&why)) {
    std::fprintf(stderr, "orbix: %s\n", why.c_str());
    return 1;
  }
  orbix::RunSlideshow(window, orbix::Pictures());
  return 0;
}
