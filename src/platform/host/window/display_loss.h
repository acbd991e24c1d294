#pragma once
#include <SDL.h>

#include <atomic>

namespace amber::host {

// Keeps the program in charge when the X server goes away under its window
// (the server ended, the connection of a forwarded display dropped). Xlib's
// own answer to a lost connection is to end the process there and then,
// past the program's exit path, leaving its outputs half-written. Watched,
// the loss is only noted: Xlib then returns from every later call on the
// connection at once, and the window stops the run through the exit path as
// a closed window does. Other displays than X11 need nothing of this.
class DisplayLossWatch {
 public:
  DisplayLossWatch() = default;
  ~DisplayLossWatch();
  DisplayLossWatch(const DisplayLossWatch&) = delete;
  DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

  // Watches the connection the window was opened on. The watch must outlive
  // the connection (SDL closes it when its video subsystem quits).
  void watch(SDL_Window* window);
  bool lost() const { return lost_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> lost_{false};
};

}  // namespace amber::host
