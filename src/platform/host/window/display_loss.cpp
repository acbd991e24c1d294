#include "platform/host/window/display_loss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace amber::host {
namespace {

// Xlib keeps one handler for the process, called first, and one to end with
// for each connection, called after it. The defaults of both end the process.
std::atomic<std::atomic<bool>*> gWatching{nullptr};

int OnConnectionError(Display* /*display*/) {
  if (std::atomic<bool>* lost = gWatching.load()) lost->store(true, std::memory_order_relaxed);
  return 0;
}

void OnConnectionLost(Display* /*display*/, void* flag) {
  static_cast<std::atomic<bool>*>(flag)->store(true, std::memory_order_relaxed);
}

}  // namespace

DisplayLossWatch::~DisplayLossWatch() {
  std::atomic<bool>* self = &lost_;
  gWatching.compare_exchange_strong(self, nullptr);
}

void DisplayLossWatch::watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return;
  if (info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) return;
  gWatching.store(&lost_);
  XSetIOErrorHandler(&OnConnectionError);
  XSetIOErrorExitHandler(info.info.x11.display, &OnConnectionLost, &lost_);
}

}  // namespace amber::host
