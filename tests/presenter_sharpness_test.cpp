// Both window presenters, on SDL's offscreen display (the renderer one
// through SDL's software renderer): at every mode and at window sizes that
// are no whole multiple of it, each source column and row lit alone on black
// shows at two fifths of its brightness or more and stays a few pixels wide;
// an overlay is drawn over the picture and taken away again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/window/presenter.h"
#include "platform/machine/frame.h"
#include "support/scratch_dir.h"

namespace amber {
namespace {

struct Size {
  int width, height;
};

class PresenterSharpness : public ::testing::TestWithParam<host::PresenterKind> {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no offscreen video driver: " << SDL_GetError();
    std::string error;
    ASSERT_TRUE(video_.open(1, false, GetParam(), false, &error)) << error;
  }
  void TearDown() override {
    video_.close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  }

  // The window at `size`, showing frame; what it shows read back.
  host::RgbImage show(const machine::Frame& frame, Size size) {
    SDL_SetWindowSize(video_.window(), size.width, size.height);
    video_.presenter()->prepare(frame, nullptr);
    video_.presenter()->present();
    return video_.capture();
  }

  testing::ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
  host::VideoOutput video_;
};

INSTANTIATE_TEST_SUITE_P(Presenters, PresenterSharpness,
                         ::testing::Values(host::PresenterKind::Renderer, host::PresenterKind::Surface),
                         [](const ::testing::TestParamInfo<host::PresenterKind>& param) {
                           return param.param == host::PresenterKind::Renderer ? "Renderer" : "Surface";
                         });

machine::Frame Lit(Size mode, bool columns, int phase, int spacing) {
  machine::Frame frame;
  frame.width = mode.width;
  frame.height = mode.height;
  frame.biosMode = 0x13;
  frame.pixels.assign(static_cast<std::size_t>(mode.width * mode.height), 0);
  frame.palette[1] = {63, 63, 63};
  for (int y = 0; y < mode.height; ++y)
    for (int x = 0; x < mode.width; ++x)
      if ((columns ? x : y) % spacing == phase) frame.pixels[static_cast<std::size_t>(y * mode.width + x)] = 1;
  return frame;
}

TEST_P(PresenterSharpness, EachSourceColumnAndRowLitAloneShowsAtTwoFifthsOfItsBrightness) {
  const Size modes[] = {{720, 400}, {640, 480}, {320, 200}};
  const Size windows[] = {{640, 480}, {800, 600}, {1366, 768}, {1280, 960}};
  constexpr int kSpacing = 6;  // lit lines this far apart, so that their edges never meet
  for (const Size& mode : modes)
    for (const Size& window : windows) {
      SCOPED_TRACE(std::to_string(mode.width) + "x" + std::to_string(mode.height) + " in " +
                   std::to_string(window.width) + "x" + std::to_string(window.height));
      for (const bool columns : {true, false}) {
        const int source = columns ? mode.width : mode.height;
        for (int phase = 0; phase < kSpacing; ++phase) {
          const host::RgbImage shown = show(Lit(mode, columns, phase, kSpacing), window);
          ASSERT_EQ(shown.width, window.width);
          ASSERT_EQ(shown.height, window.height);
          const host::PixelRect rect = video_.pictureRect();
          ASSERT_EQ(rect.width * 3, rect.height * 4);
          const int output = columns ? rect.width : rect.height;
          const int n = std::max(1, output / source);
          // Along the middle of the picture, each output line is the nearest
          // lit source line's.
          std::vector<int> peak(static_cast<std::size_t>(source), 0), spread(static_cast<std::size_t>(source), 0);
          for (int i = 0; i < output; ++i) {
            const int x = columns ? rect.x + i : rect.x + rect.width / 2;
            const int y = columns ? rect.y + rect.height / 2 : rect.y + i;
            const double centre = (i + 0.5) * source / output - 0.5;
            const int nearest = static_cast<int>(std::lround((centre - phase) / kSpacing)) * kSpacing + phase;
            if (nearest < 0 || nearest >= source) continue;
            const int level = shown.at(x, y)[1];
            auto& p = peak[static_cast<std::size_t>(nearest)];
            p = std::max(p, level);
            if (level >= 64) ++spread[static_cast<std::size_t>(nearest)];
          }
          for (int s = phase; s < source; s += kSpacing) {
            ASSERT_GE(peak[static_cast<std::size_t>(s)], 102) << (columns ? "column " : "row ") << s;
            ASSERT_LE(spread[static_cast<std::size_t>(s)], n + 2) << (columns ? "column " : "row ") << s;
          }
        }
      }
    }
}

TEST_P(PresenterSharpness, AnOverlayIsBlendedOverThePictureAndTakenAwayAgain) {
  machine::Frame frame;
  frame.width = 640;
  frame.height = 480;
  frame.pixels.assign(640 * 480, 1);
  frame.palette[1] = {0, 0, 63};  // blue
  const Size window{800, 600};
  const host::RgbImage before = show(frame, window);

  host::OverlayImage overlay;
  overlay.x = 100;
  overlay.y = 500;
  overlay.width = 50;
  overlay.height = 20;
  // Left half opaque red, right half red at half strength.
  for (int y = 0; y < overlay.height; ++y)
    for (int x = 0; x < overlay.width; ++x) overlay.argb.push_back(x < 25 ? 0xFFFF0000u : 0x80FF0000u);
  overlay.generation = 1;
  video_.presenter()->setOverlay(&overlay);
  video_.presenter()->present();
  host::RgbImage shown = video_.capture();
  EXPECT_EQ(shown.at(110, 510), (std::array<std::uint8_t, 3>{255, 0, 0}));
  const auto half = shown.at(140, 510);
  EXPECT_NEAR(half[0], 128, 3);
  EXPECT_EQ(half[1], 0);
  EXPECT_NEAR(half[2], 127, 3);
  EXPECT_EQ(shown.at(99, 510), before.at(99, 510));
  EXPECT_EQ(shown.at(110, 499), before.at(110, 499));

  // A new picture under it keeps it on top.
  frame.palette[1] = {0, 63, 0};
  video_.presenter()->prepare(frame, nullptr);
  video_.presenter()->present();
  shown = video_.capture();
  EXPECT_EQ(shown.at(110, 510), (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(shown.at(300, 300), (std::array<std::uint8_t, 3>{0, 255, 0}));

  // Changed in place, it is seen by its generation.
  std::fill(overlay.argb.begin(), overlay.argb.end(), 0xFFFFFFFFu);
  ++overlay.generation;
  video_.presenter()->present();
  EXPECT_EQ(video_.capture().at(110, 510), (std::array<std::uint8_t, 3>{255, 255, 255}));
  overlay.argb[5 * 50 + 10] = 0xFF0000FFu;  // one pixel of it, at (110, 505)
  ++overlay.generation;
  video_.presenter()->present();
  shown = video_.capture();
  EXPECT_EQ(shown.at(110, 505), (std::array<std::uint8_t, 3>{0, 0, 255}));
  EXPECT_EQ(shown.at(111, 505), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(shown.at(110, 506), (std::array<std::uint8_t, 3>{255, 255, 255}));

  // Gone, the picture shows where it was.
  video_.presenter()->setOverlay(nullptr);
  video_.presenter()->present();
  shown = video_.capture();
  EXPECT_EQ(shown.at(110, 510), (std::array<std::uint8_t, 3>{0, 255, 0}));
  EXPECT_EQ(shown.at(140, 510), (std::array<std::uint8_t, 3>{0, 255, 0}));
}

}  // namespace
}  // namespace amber
