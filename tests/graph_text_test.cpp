// Text: the 8x8 bitmap font, the stroked fonts, widths and the current position.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/graph/fonts.h"
#include "support/graph_screen.h"

namespace amber {
namespace {

using testing::GraphScreen;
using testing::PixelSet;

// Starts inside out: left and top lie far beyond the screen and right and bottom before it, so the
// first pixel replaces all four. For an empty set it stays that way, with right less than left.
struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// All four edges are inclusive, so the width in pixels is right - left + 1.
Box BoundsOf(const PixelSet& lit) {
  Box b;
  for (const auto& [x, y] : lit) {
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
    b.top = std::min(b.top, y);
    b.bottom = std::max(b.bottom, y);
  }
  return b;
}

TEST(GraphText, OutTextAdvancesByTheWidthOfTheText) {
  GraphScreen screen;
  for (int size : {1, 2, 3, 5}) {
    SetTextStyle(DefaultFont, HorizDir, static_cast<std::uint16_t>(size));
    // Five letters of 8 columns each, times the size: at size 3 this is 120 pixels, and the
    // position moves from 105 to 225.
    EXPECT_EQ(TextWidth("Supra"), 5 * 8 * size);
    EXPECT_EQ(TextHeight("Supra"), 8 * size);
    MoveTo(105, 370);
    OutText("Supra");
    EXPECT_EQ(GetX(), 105 + 5 * 8 * size) << "size " << size;
    EXPECT_EQ(GetY(), 370);
    OutTextXY(0, 0, "FAX");
    EXPECT_EQ(GetX(), 105 + 5 * 8 * size) << "OutTextXY leaves the position";
  }
  SetTextStyle(TriplexFont, HorizDir, 4);
  MoveTo(10, 10);
  OutText("Kalvex");
  // For the stroked font the expected advance comes from TextWidth itself. The test ties the two
  // together without fixing a number.
  EXPECT_EQ(GetX(), 10 + TextWidth("Kalvex"));
}

TEST(GraphText, BitmapGlyphsAreScaledBlocksOfTheFont) {
  const graph::BitmapFont& font = graph::Font8x8();
  for (int size : {1, 2, 3}) {
    GraphScreen screen;
    SetColor(14);
    SetTextStyle(DefaultFont, HorizDir, static_cast<std::uint16_t>(size));
    OutTextXY(40, 30, "Ag");
    for (int c = 0; c < 2; ++c)
      for (int row = 0; row < 8; ++row)
        for (int bit = 0; bit < 8; ++bit) {
          // The highest bit of a row is its leftmost pixel, so bit 0 of the loop tests 0x80 and
          // bit 7 tests 0x01.
          const bool set = font.row(static_cast<unsigned char>("Ag"[c]), row) & (0x80 >> bit);
          for (int dy = 0; dy < size; ++dy)
            for (int dx = 0; dx < size; ++dx) {
              // Each font pixel becomes a block of size by size. At size 2, the second letter's
              // bit 3 with dx 1 lands on x = 40 + 16 + 6 + 1 = 63.
              const int x = 40 + c * 8 * size + bit * size + dx, y = 30 + row * size + dy;
              ASSERT_EQ(screen.at(x, y), set ? 14 : 0) << "size " << size << " at " << x << "," << y;
            }
        }
    EXPECT_EQ(BoundsOf(screen.lit()).right < 40 + 16 * size, true);
  }
}

TEST(GraphText, StrokedTextGrowsWithEverySize) {
  GraphScreen screen;
  // Starting from zero makes the first size prove that it has some width, height and ink; each
  // later size must beat the one before.
  int lastWidth = 0, lastHeight = 0, lastInk = 0;
  for (std::uint16_t size = 1; size <= 10; ++size) {
    SetTextStyle(TriplexFont, HorizDir, size);
    const int width = TextWidth("Kalvex"), height = TextHeight("Kalvex");
    EXPECT_GT(width, lastWidth) << size;
    EXPECT_GT(height, lastHeight) << size;
    // Without clearing, the larger letters would be measured together with the smaller ones. The
    // text style set above survives it.
    ClearDevice();
    OutTextXY(20, 100, "H");
    const Box ink = BoundsOf(screen.lit());
    EXPECT_EQ(ink.top, 100) << "the cap line is the top of the text, size " << size;
    EXPECT_GE(ink.left, 20);
    // Both the cap line and the baseline are drawn, hence one row more than the height: a height
    // of 20 would put ink on rows 100 to 120, which is 21 rows.
    EXPECT_EQ(ink.bottom - ink.top + 1, height + 1) << "from cap line to baseline, size " << size;
    EXPECT_GT(ink.bottom - ink.top, lastInk);
    lastWidth = width;
    lastHeight = height;
    lastInk = ink.bottom - ink.top;
  }
}

TEST(GraphText, LargestTriplexLettersSetApartReadAsAWordWithoutTouching) {
  // The title cards' layouts: letters 53 and 60 pixels apart at size 10.
  struct Card {
    const char* letters;
    int firstX, step;
  };
  for (const Card& card : {Card{"Kalvex", 96, 53}, Card{"Presents", 50, 60}}) {
    SCOPED_TRACE(card.letters);
    GraphScreen screen;
    SetTextStyle(TriplexFont, HorizDir, 10);
    std::vector<Box> boxes;
    for (int i = 0; card.letters[i]; ++i) {
      // Letters are drawn one at a time on a blank screen, because the bounds of a whole word
      // would not show where one letter ends and the next begins.
      ClearDevice();
      // Positions go up by a fixed step, whatever the letter's own width: the last letter of the
      // first card starts at 96 + 5 * 53 = 361.
      OutTextXY(static_cast<std::int16_t>(card.firstX + i * card.step), 100, std::string(1, card.letters[i]));
      boxes.push_back(BoundsOf(screen.lit()));
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_GE(boxes[i].right - boxes[i].left, 10) << "letter " << i << " is drawn large";
      if (i + 1 < boxes.size()) {
        // The dark columns between two letters. With one ending at 100 and the next starting at
        // 105 the gap is 4; neighbouring columns give 0, which counts as touching.
        const int gap = boxes[i + 1].left - boxes[i].right - 1;
        EXPECT_GE(gap, 1) << "letters " << i << " and " << i + 1 << " touch";
        EXPECT_LE(gap, 36) << "letters " << i << " and " << i + 1 << " fall apart";
      }
    }
  }
}

TEST(GraphText, TriplexTitleAtSixFitsTheScreen) {
  GraphScreen screen;
  SetTextStyle(TriplexFont, HorizDir, 6);
  EXPECT_LT(159 + TextWidth("Awesome Stars"), 640);
  OutTextXY(159, 119, "Awesome Stars");
  const Box ink = BoundsOf(screen.lit());
  EXPECT_GE(ink.left, 159);
  // The ink must stay inside the width that TextWidth reports, or text placed right after it would
  // overlap.
  EXPECT_LT(ink.right, 159 + TextWidth("Awesome Stars"));
}

TEST(GraphText, RedrawingInBlackErasesAndStrokesStayThin) {
  GraphScreen screen;
  SetLineStyle(SolidLn, 0, ThickWidth);
  for (std::uint16_t size = 1; size <= 10; ++size) {
    SetTextStyle(TriplexFont, HorizDir, size);
    SetColor(15);
    OutTextXY(100, 100, "Kx");
    // Drawn while the thick line style is set, and kept for comparison with the same text under
    // NormWidth.
    const PixelSet thick = screen.lit();
    SetColor(0);
    OutTextXY(100, 100, "Kx");
    // Erasing works only if the black pass covers exactly the pixels of the first one. A single
    // leftover pixel fails here.
    ASSERT_TRUE(screen.lit().empty()) << "size " << size;
    SetLineStyle(SolidLn, 0, NormWidth);
    SetColor(15);
    OutTextXY(100, 100, "Kx");
    ASSERT_EQ(screen.lit(), thick) << "the line width does not thicken text, size " << size;
    SetColor(0);
    OutTextXY(100, 100, "Kx");
    // Restores the thick style so that the next size starts under the same conditions as the
    // first.
    SetLineStyle(SolidLn, 0, ThickWidth);
  }
}

TEST(GraphText, TextOffTheScreenIsClippedAndCheap) {
  GraphScreen screen;
  const machine::Nanos call = screen.machine().costs().graphCall;
  SetTextStyle(TriplexFont, HorizDir, 10);
  // The time must equal one bare call, so text wholly off the screen adds no cost for its length
  // or size.
  EXPECT_EQ(screen.timeOf([] { OutTextXY(-32768, 100, "Far to the left of everything"); }), call);
  EXPECT_EQ(screen.timeOf([] { OutTextXY(32000, 32000, "Far below"); }), call);
  OutTextXY(600, 460, "Wide");
  const Box ink = BoundsOf(screen.lit());
  EXPECT_EQ(ink.right, 639) << "cut at the right edge";
  EXPECT_EQ(ink.bottom, 479) << "and at the bottom";
  SetTextStyle(DefaultFont, HorizDir, 10);
  ClearDevice();
  OutTextXY(-75, -75, "\xDB");  // a full block: only its last block of 10x10 reaches the screen
  // At size 10 the character is 80 pixels wide and high, so from -75 it ends at 4. That leaves a 5
  // by 5 corner, 25 pixels.
  PixelSet corner;
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x <= 4; ++x) corner.insert({x, y});
  EXPECT_EQ(screen.lit(), corner);
}

}  // namespace
}  // namespace amber
