/*
 * Forwards the run's calls to the page's JavaScript, turning 64-bit nanoseconds into the
 * fractional milliseconds the page's clock counts in, and back.
 */
#include "platform/host/web/emscripten_page_link.h"

#include <cmath>

// Defined in emscripten_page_link.js; the two waits are Asyncify imports.
extern "C" {
double amber_page_now();
void amber_page_sleep_until(double wallMs);
void amber_page_hold();
void amber_page_frame_shown();
void amber_page_sound(const std::int16_t* samples, int count, double first);
void amber_page_ended();
}

namespace amber::host {

// Rounded, not cut: 12.5 ms becomes 12,500,000 ns.
std::int64_t EmscriptenPageLink::nowNanos() { return std::llround(amber_page_now() * 1e6); }

void EmscriptenPageLink::sleepUntil(std::int64_t wall) { amber_page_sleep_until(static_cast<double>(wall) * 1e-6); }

void EmscriptenPageLink::hold() { amber_page_hold(); }

void EmscriptenPageLink::frameShown() { amber_page_frame_shown(); }

void EmscriptenPageLink::sound(const std::int16_t* samples, std::size_t count, std::int64_t first) {
  // The index crosses as a double, which holds whole numbers exactly up to 2^53.
  amber_page_sound(samples, static_cast<int>(count), static_cast<double>(first));
}

void EmscriptenPageLink::ended() { amber_page_ended(); }

}  // namespace amber::host
