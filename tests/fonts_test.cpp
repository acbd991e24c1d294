// The font tables generated at build time: glyphs in code page 437 order with
// the right shapes, and stroke fonts converted into the coordinates the
// graphics library expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <ostream>
#include <string>
#include <vector>

#include "platform/graph/fonts.h"

namespace amber::graph {
namespace {

struct BitmapCase {
  const char* label;
  const BitmapFont& (*font)();
  int height;
};

void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.label; }

const BitmapCase kBitmapFonts[] = {
    {"Font8x8", Font8x8, 8},
    {"Font8x16", machine::Font8x16, 16},
};

int LitPixels(const BitmapFont& font, unsigned char ch) {
  int count = 0;
  for (int y = 0; y < font.height; ++y) count += std::popcount(font.row(ch, y));
  return count;
}

// Runs of consecutive lit pixels in one row.
int Runs(std::uint8_t row) {
  return std::popcount(static_cast<std::uint8_t>(row & ~(row >> 1)));
}

std::string Picture(const BitmapFont& font, unsigned char ch) {
  std::string out;
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < 8; ++x) out += (font.row(ch, y) & (0x80 >> x)) ? '#' : '.';
    out += '\n';
  }
  return out;
}

class BitmapFontTest : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapFontTest, HasTheExpectedSize) {
  const BitmapFont& font = GetParam().font();
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, GetParam().height);
}

TEST_P(BitmapFontTest, SpaceAndNulAreBlank) {
  const BitmapFont& font = GetParam().font();
  EXPECT_EQ(LitPixels(font, ' '), 0);
  EXPECT_EQ(LitPixels(font, 0), 0);
}

// 'A': upright (narrow apex above, two legs below), mirror-symmetric, with a
// crossbar spanning its full width.
TEST_P(BitmapFontTest, CapitalAHasItsShape) {
  const BitmapFont& font = GetParam().font();
  SCOPED_TRACE(Picture(font, 'A'));
  std::uint8_t all = 0;
  int firstLit = -1;
  int lastLit = -1;
  for (int y = 0; y < font.height; ++y) {
    std::uint8_t row = font.row('A', y);
    all = static_cast<std::uint8_t>(all | row);
    if (row != 0 && firstLit < 0) firstLit = y;
    if (row != 0) lastLit = y;
  }
  ASSERT_GE(firstLit, 0);
  EXPECT_GE(lastLit - firstLit + 1, font.height / 2);

  int left = std::countl_zero(all);
  int right = 7 - std::countr_zero(all);
  for (int y = firstLit; y <= lastLit; ++y) {
    std::uint8_t row = font.row('A', y);
    for (int x = left; x <= right; ++x) {
      bool lit = row & (0x80 >> x);
      bool mirror = row & (0x80 >> (left + right - x));
      EXPECT_EQ(lit, mirror) << "row " << y << " column " << x;
    }
  }
  EXPECT_LT(std::popcount(font.row('A', firstLit)), right - left + 1);
  EXPECT_EQ(Runs(font.row('A', lastLit)), 2);
  auto fullSpan = static_cast<std::uint8_t>((0xFF >> left) & (0xFF << (7 - right)));
  bool hasCrossbar = false;
  for (int y = firstLit; y <= lastLit; ++y) hasCrossbar |= font.row('A', y) == fullSpan;
  EXPECT_TRUE(hasCrossbar);
}

// 'L' has its stem on the left: catches a font read with the bit order reversed.
TEST_P(BitmapFontTest, CapitalLHasItsStemOnTheLeft) {
  const BitmapFont& font = GetParam().font();
  SCOPED_TRACE(Picture(font, 'L'));
  int leftHalf = 0;
  int rightHalf = 0;
  for (int y = 0; y < font.height; ++y) {
    leftHalf += std::popcount(static_cast<std::uint8_t>(font.row('L', y) & 0xF0));
    rightHalf += std::popcount(static_cast<std::uint8_t>(font.row('L', y) & 0x0F));
  }
  EXPECT_GT(leftHalf, 2 * rightHalf);
}

// Line-drawing glyphs reach the cell edges, which the text mode relies on when
// it repeats the eighth column into the ninth.
TEST_P(BitmapFontTest, BoxDrawingGlyphsSitAtTheirCodePagePlaces) {
  const BitmapFont& font = GetParam().font();
  constexpr unsigned char kHorizontal = 0xC4, kVertical = 0xB3, kCross = 0xC5, kBlock = 0xDB;
  SCOPED_TRACE(Picture(font, kHorizontal) + "\n" + Picture(font, kVertical));
  int fullRows = 0;
  for (int y = 0; y < font.height; ++y) {
    std::uint8_t horizontal = font.row(kHorizontal, y);
    EXPECT_TRUE(horizontal == 0 || horizontal == 0xFF) << "row " << y;
    fullRows += horizontal == 0xFF;
    EXPECT_NE(font.row(kVertical, y), 0) << "row " << y;
    EXPECT_EQ(font.row(kVertical, y), font.row(kVertical, 0)) << "row " << y;
    EXPECT_EQ(font.row(kCross, y), horizontal | font.row(kVertical, y)) << "row " << y;
    EXPECT_EQ(font.row(kBlock, y), 0xFF) << "row " << y;
  }
  EXPECT_GE(fullRows, 1);
  EXPECT_LE(fullRows, 2);
}

TEST_P(BitmapFontTest, UpperHalfFollowsTheCodePage) {
  const BitmapFont& font = GetParam().font();
  // 0x81 is u with diaeresis: every pixel of 'u' plus the dots.
  for (int y = 0; y < font.height; ++y) {
    EXPECT_EQ(font.row(0x81, y) & font.row('u', y), font.row('u', y)) << "row " << y;
  }
  EXPECT_GT(LitPixels(font, 0x81), LitPixels(font, 'u'));
  // 0xB0, 0xB1: light and medium shade, lighter than the full block.
  EXPECT_GT(LitPixels(font, 0xB0), 0);
  EXPECT_LT(LitPixels(font, 0xB0), LitPixels(font, 0xB1));
  EXPECT_LT(LitPixels(font, 0xB1), LitPixels(font, 0xDB));
}

INSTANTIATE_TEST_SUITE_P(Fonts, BitmapFontTest, ::testing::ValuesIn(kBitmapFonts),
                         [](const auto& param) { return std::string(param.param.label); });

struct StrokeCase {
  const char* name;
  const StrokeFont& (*font)();
};

void PrintTo(const StrokeCase& c, std::ostream* os) { *os << c.name; }

const StrokeCase kStrokeFonts[] = {
    {"TRIP", TriplexStrokes},
    {"LITT", SmallStrokes},
    {"SANS", SansStrokes},
    {"GOTH", GothicStrokes},
};

struct Box {
  int minX = 1000, maxX = -1000, minY = 1000, maxY = -1000;
};

Box BoxOf(const StrokeGlyph& glyph) {
  Box box;
  for (const StrokeVertex& v : glyph.vertices) {
    box.minX = std::min<int>(box.minX, v.x);
    box.maxX = std::max<int>(box.maxX, v.x);
    box.minY = std::min<int>(box.minY, v.y);
    box.maxY = std::max<int>(box.maxY, v.y);
  }
  return box;
}

class StrokeFontTest : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(StrokeFontTest, MetricsPutTheCapitalsBetweenCapLineAndBaseline) {
  const StrokeFont& font = GetParam().font();
  EXPECT_STREQ(font.name, GetParam().name);
  EXPECT_EQ(font.capHeight, 21);
  EXPECT_EQ(font.baseline, 21);
  Box h = BoxOf(font.glyph('H'));
  EXPECT_EQ(h.minY, 0);
  EXPECT_EQ(h.maxY, font.baseline);
  // Descenders go below the baseline, y growing downwards.
  for (unsigned char ch : {'g', 'p', 'y'}) {
    EXPECT_GT(BoxOf(font.glyph(ch)).maxY, font.baseline) << ch;
  }
  EXPECT_LT(font.top, 0);
  EXPECT_GT(font.descent, 0);
}

TEST_P(StrokeFontTest, EveryPrintableGlyphIsDrawableAndInBounds) {
  const StrokeFont& font = GetParam().font();
  EXPECT_TRUE(font.glyph(' ').vertices.empty());
  EXPECT_GT(font.glyph(' ').advance, 0);
  int lowest = 0;
  int highest = 0;
  for (int c = 33; c <= 126; ++c) {
    auto ch = static_cast<unsigned char>(c);
    const StrokeGlyph& glyph = font.glyph(ch);
    SCOPED_TRACE(std::string("glyph '") + static_cast<char>(ch) + "'");
    ASSERT_FALSE(glyph.vertices.empty());
    EXPECT_GT(glyph.advance, 0);
    EXPECT_LE(glyph.advance, 2 * font.capHeight);
    EXPECT_FALSE(glyph.vertices.front().penDown);
    Box box = BoxOf(glyph);
    EXPECT_GE(box.minX, -2);
    EXPECT_LE(box.maxX, glyph.advance + 2);
    EXPECT_GE(box.minY, font.top);
    EXPECT_LE(box.maxY, font.baseline + font.descent);
    lowest = std::min(lowest, box.minY);
    highest = std::max(highest, box.maxY);
  }
  EXPECT_EQ(lowest, font.top);
  EXPECT_EQ(highest, font.baseline + font.descent);
  EXPECT_GE(font.top, -font.capHeight / 2);
  EXPECT_LE(font.descent, font.capHeight / 2);
}

// 'A' is centred in its cell with its apex at the top: catches mirrored or
// swapped axes and a wrong origin.
TEST_P(StrokeFontTest, CapitalAIsCentredWithItsApexOnTop) {
  const StrokeGlyph& a = GetParam().font().glyph('A');
  Box box = BoxOf(a);
  EXPECT_NEAR((box.minX + box.maxX) / 2.0, a.advance / 2.0, 1.5);
  EXPECT_EQ(box.minY, 0);
  auto apex = std::min_element(a.vertices.begin(), a.vertices.end(),
                               [](const StrokeVertex& l, const StrokeVertex& r) { return l.y < r.y; });
  EXPECT_NEAR(apex->x, a.advance / 2.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, StrokeFontTest, ::testing::ValuesIn(kStrokeFonts),
                         [](const auto& param) { return std::string(param.param.name); });

// The triplex 'J' comes without a usable width in its source and is spaced by
// its strokes.
TEST(TriplexStrokes, JHasTheWidthOfItsStrokes) {
  const StrokeGlyph& j = TriplexStrokes().glyph('J');
  Box box = BoxOf(j);
  EXPECT_GT(j.advance, 0);
  EXPECT_EQ(box.minX, 0);
  EXPECT_EQ(box.maxX, j.advance);
}

}  // namespace
}  // namespace amber::graph
