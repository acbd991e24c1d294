// Sharp scaling of the picture to the window's size: no source column or row
// is lost at any mode and size, edges stay narrow, flat colours stay exact,
// and redrawing only what changed gives what scaling it all again gives.
#include "platform/host/common/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace amber {
namespace {

using host::LayOutPicture;
using host::PictureLayout;
using host::SharpScaler;

struct Size {
  int width, height;
};

// Only 640x480 is itself 4:3. The other two are stretched to a 4:3 picture, so their columns and
// rows scale by different factors: in 1024x768, 320x200 grows 3.2 times across and 3.84 times
// down.
const Size kModes[] = {{720, 400}, {640, 480}, {320, 200}};
// Windows: 4:3 ones, and a 1366x768 fullscreen whose picture is pillarboxed.
const Size kWindows[] = {{640, 480},  {800, 600},   {1024, 768},  {1366, 768},
                         {1280, 960}, {1440, 1080}, {1920, 1440}, {1600, 1200}};

std::string Name(const Size& mode, const Size& window) {
  return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " in " + std::to_string(window.width) + "x" +
         std::to_string(window.height);
}

// The test pictures read this way are only black and white, so one channel stands for all three.
int Green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }

// How a source line lit white alone on black comes out along one axis: the
// brightest output line, and how many output lines show at least a quarter
// of it.
struct Response {
  int peak = 0;
  int spread = 0;
};

// A quarter of 255 is 63.75, hence the threshold of 64. An empty list gives a peak and spread of
// 0.
Response Measure(const std::vector<int>& levels) {
  Response r;
  for (int v : levels) {
    r.peak = std::max(r.peak, v);
    if (v >= 64) ++r.spread;
  }
  return r;
}

// Output lines per source line, as a whole number at least 1.
int Multiple(int output, int source) { return std::max(1, output / source); }

// Lights one source column, then one source row, at a time on a black canvas and measures the
// light across the output. The canvas has to be black before each step, so whatever was lit is
// cleared again before the next.
TEST(SharpScale, EverySourceColumnAndRowShowsAtTwoFifthsOfItsBrightnessAtMostAFewPixelsWide) {
  for (const Size& mode : kModes)
    for (const Size& window : kWindows) {
      SCOPED_TRACE(Name(mode, window));
      SharpScaler scaler;
      scaler.layOut(LayOutPicture(window.width, window.height, mode.width, mode.height, false));
      const host::ScaledRect rect = scaler.layout().rect;
      // Cross-multiplied to stay in whole numbers: for 1366x768 the picture is 1024x768, and 1024
      // * 3 = 768 * 4 = 3072.
      ASSERT_EQ(rect.width * 3, rect.height * 4);
      ASSERT_EQ(rect.width, scaler.width());
      ASSERT_EQ(rect.height, scaler.height());
      // 1920 over 320 gives 6, so a column may spread over 8 pixels; 640 over 720 would give 0 and
      // is raised to 1, allowing 3.
      const int nx = Multiple(rect.width, mode.width), ny = Multiple(rect.height, mode.height);
      int first = 0, last = 0;

      // Each column lit alone, top to bottom; the middle output row read.
      std::vector<std::uint32_t> out(static_cast<std::size_t>(rect.width));
      for (int c = 0; c < mode.width; ++c) {
        for (int y = 0; y < mode.height; ++y) {
          scaler.canvasRow(y)[c] = 0xFFFFFF;
          // Both column bounds are inclusive. The range reported back goes unused here, because
          // the whole output row is read below.
          scaler.rowChanged(y, c, c, &first, &last);
        }
        // The column is lit over its full height, so one output row away from the top and bottom
        // edges is enough to judge it.
        scaler.outputRow(rect.height / 2, 0, rect.width - 1, out.data());
        std::vector<int> levels;
        for (std::uint32_t p : out) levels.push_back(Green(p));
        const Response r = Measure(levels);
        // Two fifths of full brightness: 255 * 0.4 = 102.
        ASSERT_GE(r.peak, 102) << "column " << c;
        ASSERT_LE(r.spread, nx + 2) << "column " << c;
        for (int y = 0; y < mode.height; ++y) {
          scaler.canvasRow(y)[c] = 0;
          scaler.rowChanged(y, c, c, &first, &last);
        }
      }

      // Each row lit alone, across; an output column in the middle read.
      const int middle = rect.width / 2;
      for (int r = 0; r < mode.height; ++r) {
        std::fill_n(scaler.canvasRow(r), mode.width, 0xFFFFFFu);
        scaler.rowChanged(r, 0, mode.width - 1, &first, &last);
        std::vector<int> levels;
        for (int y = 0; y < rect.height; ++y) {
          // The buffer passed is the start of the whole row, not of the requested span: a
          // one-pixel request for the middle column lands at that column's index.
          scaler.outputRow(y, middle, middle, out.data());
          levels.push_back(Green(out[static_cast<std::size_t>(middle)]));
        }
        const Response response = Measure(levels);
        ASSERT_GE(response.peak, 102) << "row " << r;
        ASSERT_LE(response.spread, ny + 2) << "row " << r;
        std::fill_n(scaler.canvasRow(r), mode.width, 0u);
        scaler.rowChanged(r, 0, mode.width - 1, &first, &last);
      }
    }
}

// The three channels differ (0x12, 0x34, 0x56), so swapped channels or blending weights that don't
// add up to a whole would show. The 330x250 window is smaller than the two larger modes both ways,
// which covers averaging down as well.
TEST(SharpScale, AFlatColourStaysExactlyThatColour) {
  for (const Size& mode : kModes)
    for (const Size& window : {Size{1366, 768}, Size{640, 480}, Size{330, 250}}) {
      SCOPED_TRACE(Name(mode, window));
      SharpScaler scaler;
      scaler.layOut(LayOutPicture(window.width, window.height, mode.width, mode.height, false));
      int first = 0, last = 0;
      for (int y = 0; y < mode.height; ++y) {
        std::fill_n(scaler.canvasRow(y), mode.width, 0x123456u);
        scaler.rowChanged(y, 0, mode.width - 1, &first, &last);
      }
      std::vector<std::uint32_t> out(static_cast<std::size_t>(scaler.width()));
      for (int y = 0; y < scaler.height(); ++y) {
        scaler.outputRow(y, 0, scaler.width() - 1, out.data());
        ASSERT_EQ(std::count(out.begin(), out.end(), 0x123456u), scaler.width()) << "row " << y;
      }
    }
}

// One scaler is updated piecemeal and the other is given the final canvas in one go; their
// pictures must agree pixel for pixel.
TEST(SharpScale, RedrawingTheOutputColumnsAChangeReportsMatchesScalingEverythingAgain) {
  // A fixed seed repeats the same pixels and changes on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (const Size& mode : kModes)
    for (const Size& window : {Size{1366, 768}, Size{640, 480}, Size{800, 600}, Size{400, 300}}) {
      SCOPED_TRACE(Name(mode, window));
      const PictureLayout layout = LayOutPicture(window.width, window.height, mode.width, mode.height, false);
      SharpScaler kept, fresh;
      kept.layOut(layout);
      fresh.layOut(layout);
      int first = 0, last = 0;
      for (int y = 0; y < mode.height; ++y) {
        for (int x = 0; x < mode.width; ++x) kept.canvasRow(y)[x] = random() & 0xFFFFFFu;
        kept.rowChanged(y, 0, mode.width - 1, &first, &last);
      }
      // Short runs of pixels change; only the columns reported are redrawn.
      const int width = kept.width();
      std::vector<std::uint32_t> shown(static_cast<std::size_t>(width * kept.height()));
      for (int y = 0; y < kept.height(); ++y) kept.outputRow(y, 0, width - 1, shown.data() + y * width);
      // One range of output columns per source row. Last below first marks a row that has not
      // changed.
      std::vector<std::pair<int, int>> spans(static_cast<std::size_t>(mode.height), {0, -1});
      for (int change = 0; change < 60; ++change) {
        const int y = static_cast<int>(random() % static_cast<unsigned>(mode.height));
        const int x = static_cast<int>(random() % static_cast<unsigned>(mode.width));
        // Runs are 1 to 5 pixels long, cut off at the right edge of the canvas.
        const int end = std::min(mode.width - 1, x + static_cast<int>(random() % 5));
        for (int i = x; i <= end; ++i) kept.canvasRow(y)[i] = random() & 0xFFFFFFu;
        kept.rowChanged(y, x, end, &first, &last);
        auto& span = spans[static_cast<std::size_t>(y)];
        // The same row can be changed several times, so its ranges are joined into one that covers
        // them all: 100 to 110 and 300 to 304 become 100 to 304.
        span = span.second < span.first ? std::pair{first, last}
                                        : std::pair{std::min(span.first, first), std::max(span.second, last)};
      }
      const host::ScaleAxis& rows = layout.rows;
      // An output row may blend several source rows, so it is redrawn over the range of each one
      // that feeds it. All canvas changes are already in, so the order of these redraws doesn't
      // matter. Unchanged source rows pass the empty range 0 to -1, which must draw nothing.
      for (int y = 0; y < kept.height(); ++y)
        for (int k = 0; k < rows.taps(y); ++k) {
          const auto& span = spans[static_cast<std::size_t>(rows.tapSource(y, k))];
          kept.outputRow(y, span.first, span.second, shown.data() + y * width);
        }

      for (int y = 0; y < mode.height; ++y) {
        std::copy_n(kept.canvasRow(y), mode.width, fresh.canvasRow(y));
        fresh.rowChanged(y, 0, mode.width - 1, &first, &last);
      }
      std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
      for (int y = 0; y < kept.height(); ++y) {
        fresh.outputRow(y, 0, width - 1, row.data());
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(shown[static_cast<std::size_t>(y * width + x)], row[static_cast<std::size_t>(x)]) << x << "," << y;
      }
    }
}

TEST(SharpScale, WholeMultiplesAreCentredAndShowEachPixelUnmixed) {
  struct Case {
    Size mode, window;
    host::ScaledRect rect;
  };
  // Offsets combine the 4:3 box's place in the window with the picture's place in the box. For
  // 640x480 in 1366x768 the box starts at (1366 - 1024) / 2 = 171 and the picture (1024 - 640) / 2
  // = 192 further in, so x is 363. Each axis takes its own multiple: 1920 / 720 gives 2 and 1440 /
  // 400 gives 3.
  const Case cases[] = {
      {{320, 200}, {1280, 960}, {0, 80, 1280, 800}},       // 4 x 4
      {{640, 480}, {1366, 768}, {363, 144, 640, 480}},     // once, in the 1024x768 box
      {{720, 400}, {1920, 1440}, {240, 120, 1440, 1200}},  // 2 x 3
      // Narrower than the mode: that axis is averaged down to the box.
      {{720, 400}, {640, 480}, {0, 40, 640, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.mode, c.window));
    const PictureLayout layout = LayOutPicture(c.window.width, c.window.height, c.mode.width, c.mode.height, true);
    EXPECT_EQ(layout.rect.x, c.rect.x);
    EXPECT_EQ(layout.rect.y, c.rect.y);
    EXPECT_EQ(layout.rect.width, c.rect.width);
    EXPECT_EQ(layout.rect.height, c.rect.height);
    for (const host::ScaleAxis* axis : {&layout.columns, &layout.rows}) {
      // An axis scaled down has to mix source pixels, so it is left out; in the last case that is
      // the columns, while the rows are still checked.
      if (axis->output() < axis->source()) continue;
      const int n = axis->output() / axis->source();
      EXPECT_EQ(axis->repeat(), n);
      for (int x = 0; x < axis->output(); ++x) {
        ASSERT_EQ(axis->taps(x), 1);
        // With a multiple of 4, outputs 0 to 3 show source pixel 0 and outputs 4 to 7 show source
        // pixel 1.
        ASSERT_EQ(axis->tapSource(x, 0), x / n);
      }
    }
  }
}

}  // namespace
}  // namespace amber
