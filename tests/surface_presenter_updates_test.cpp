// The surface presenter draws again only what changed between two frames:
// after any run of frames with changed patches (an overlay over part of the
// picture now and then, a new colour once, one row twice running), the window shows exactly what
// drawing the last frame whole shows, at every mode and at window sizes that
// take each of its ways of scaling (columns repeated, rows scaled across and
// copied, rows mixed, the picture shrunk).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/host/window/presenter.h"
#include "platform/machine/frame.h"
#include "support/scratch_dir.h"

namespace amber {
namespace {

struct Size {
  int width, height;
};

class SurfaceUpdates : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    std::string error;
    ASSERT_TRUE(video_.open(1, false, host::PresenterKind::Surface, false, &error)) << error;
    ASSERT_TRUE(whole_.open(1, false, host::PresenterKind::Surface, false, &error)) << error;
  }
  void TearDown() override {
    whole_.close();
    video_.close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  testing::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  host::VideoOutput video_;  // given what changed
  host::VideoOutput whole_;  // given every frame whole
};

std::uint32_t Next(std::uint32_t& seed) { return (seed = seed * 1664525u + 1013904223u) >> 8; }

machine::Frame Noise(Size mode, std::uint32_t& seed) {
  machine::Frame frame;
  frame.width = mode.width;
  frame.height = mode.height;
  frame.biosMode = 0x13;
  for (std::size_t i = 0; i < frame.palette.size(); ++i)
    frame.palette[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i * 7) % 64),
                        static_cast<std::uint8_t>((i * 13) % 64)};
  frame.pixels.resize(static_cast<std::size_t>(mode.width * mode.height));
  for (auto& p : frame.pixels) p = static_cast<std::uint8_t>(Next(seed));
  return frame;
}

// A few patches of the picture given new colours: small ones, a whole row,
// one pixel at each edge.
void ChangePatches(machine::Frame& frame, std::uint32_t& seed) {
  auto set = [&](int x, int y) {
    frame.pixels[static_cast<std::size_t>(y * frame.width + x)] = static_cast<std::uint8_t>(Next(seed));
  };
  for (int patch = 0; patch < 5; ++patch) {
    const int w = 1 + static_cast<int>(Next(seed) % 9), h = 1 + static_cast<int>(Next(seed) % 5);
    const int x0 = static_cast<int>(Next(seed) % static_cast<std::uint32_t>(frame.width - w));
    const int y0 = static_cast<int>(Next(seed) % static_cast<std::uint32_t>(frame.height - h));
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) set(x, y);
  }
  const int row = static_cast<int>(Next(seed) % static_cast<std::uint32_t>(frame.height));
  for (int x = 0; x < frame.width; ++x) set(x, row);
  set(0, static_cast<int>(Next(seed) % static_cast<std::uint32_t>(frame.height)));
  set(frame.width - 1, frame.height - 1);
}

TEST_F(SurfaceUpdates, WhatChangedDrawnAgainShowsWhatTheWholeFrameDrawnShows) {
  const Size modes[] = {{320, 200}, {640, 480}, {720, 400}};
  const Size windows[] = {{1280, 960}, {1366, 768}, {800, 600}, {640, 480}};
  host::OverlayImage overlay;
  overlay.x = 40;
  overlay.y = 30;
  overlay.width = 90;
  overlay.height = 12;
  for (int y = 0; y < overlay.height; ++y)
    for (int x = 0; x < overlay.width; ++x) overlay.argb.push_back(x % 3 == 0 ? 0xFF20C040u : 0x80FF0000u);
  overlay.generation = 1;
  for (const Size& mode : modes)
    for (const Size& window : windows) {
      SCOPED_TRACE(std::to_string(mode.width) + "x" + std::to_string(mode.height) + " in " +
                   std::to_string(window.width) + "x" + std::to_string(window.height));
      SDL_SetWindowSize(video_.window(), window.width, window.height);
      SDL_SetWindowSize(whole_.window(), window.width, window.height);
      host::Presenter& presenter = *video_.presenter();
      host::Presenter& wholePresenter = *whole_.presenter();
      std::uint32_t seed = 7;
      machine::Frame shown = Noise(mode, seed);
      presenter.prepare(shown, nullptr);
      presenter.present();
      for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        machine::Frame next = shown;
        if (step < 6) {
          ChangePatches(next, seed);
        } else {
          // One row anew, twice running: the rows drawn last show it again.
          for (int x = 0; x < mode.width; ++x) next.pixels[static_cast<std::size_t>(mode.width * 3 + x)] ^= 0x5A;
        }
        if (step == 4) next.palette[next.pixels[0]] = {63, 0, 63};
        presenter.setOverlay(step == 2 || step == 3 ? &overlay : nullptr);
        presenter.prepare(next, &shown);
        presenter.present();
        const host::RgbImage drawn = video_.capture();
        wholePresenter.setOverlay(step == 2 || step == 3 ? &overlay : nullptr);
        wholePresenter.prepare(next, nullptr);
        wholePresenter.present();
        const host::RgbImage whole = whole_.capture();
        ASSERT_EQ(drawn.width, whole.width);
        ASSERT_EQ(drawn.height, whole.height);
        for (int y = 0; y < whole.height; ++y)
          for (int x = 0; x < whole.width; ++x) ASSERT_EQ(drawn.at(x, y), whole.at(x, y)) << x << "," << y;
        shown = next;
      }
    }
}

}  // namespace
}  // namespace amber
