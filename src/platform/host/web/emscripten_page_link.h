#pragma once
#include "platform/host/web/page_link.h"

namespace amber::host {

// The page link in the browser: the page's JavaScript (web/page.js) through
// the functions of emscripten_page_link.js. Its two waits suspend the run
// with emscripten's Asyncify and resume it from the page's event loop.
class EmscriptenPageLink final : public PageLink {
 public:
  std::int64_t nowNanos() override;
  void sleepUntil(std::int64_t wall) override;
  void hold() override;
  void frameShown() override;
  void sound(const std::int16_t* samples, std::size_t count, std::int64_t first) override;
  void ended() override;
};

}  // namespace amber::host
