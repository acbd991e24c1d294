#pragma once
// What the web front-end needs of the page it runs in: the page's clock, a way
// to hand control back to the page's event loop until a moment or until the
// page asks for more, and somewhere to put pictures and sound. In the browser
// this is the page's JavaScript (emscripten_page_link.cpp); a test gives its own.
#include <cstddef>
#include <cstdint>

namespace amber::host {

class PageLink {
 public:
  virtual ~PageLink() = default;

  // The page's clock (performance.now()), in nanoseconds.
  virtual std::int64_t nowNanos() = 0;
  // Suspends the run and lets the page go on until its clock reaches `wall`;
  // at once (one turn of its event loop) when that is now or past.
  virtual void sleepUntil(std::int64_t wall) = 0;
  // Suspends the run until the page asks for more (a new target for a free
  // run, or paced play).
  virtual void hold() = 0;
  // A newer refresh is on display: the page may draw it at its next frame.
  virtual void frameShown() = 0;
  // Samples for the speaker, mono at the FM chip's rate; `first` is the index
  // of samples[0] in the run's sample stream.
  virtual void sound(const std::int16_t* samples, std::size_t count, std::int64_t first) = 0;
  // The run is over.
  virtual void ended() = 0;
};

}  // namespace amber::host
