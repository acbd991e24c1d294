/*
 * Draws a modem in 640x480 coordinates and animates it, each phase painting over what the earlier
 * ones left. The order in ModemAdvert matters because colour, line style, text style and current
 * position live in the graphics library and carry over between phases. White set by DrawModemBody
 * still draws the lettering, lamp and slogan, and the black left by CrossOutBrand is what
 * WipeScreen wipes with.
 */
#include "scenes/vector/modem_advert.h"

#include <cstdint>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"

namespace amber {

namespace {

constexpr std::uint16_t Black = 0;
constexpr std::uint16_t Red = 4;
constexpr std::uint16_t LightGrey = 7;
constexpr std::uint16_t DarkGrey = 8;
constexpr std::uint16_t LightGreen = 10;
constexpr std::uint16_t White = 15;

struct Segment {
  std::int16_t x1, y1, x2, y2;
};

// Front face, top face and right side of the case, in drawing order.
constexpr Segment BodyLines[9] = {
    {100, 360, 380, 360}, {100, 400, 380, 400}, {100, 360, 100, 400},
    {380, 360, 380, 400}, {100, 360, 380, 200}, {380, 360, 620, 200},
    {380, 200, 620, 200}, {380, 400, 620, 240}, {620, 200, 620, 240},
};

constexpr PointType TopFace[4] = {{100, 360}, {380, 200}, {620, 200}, {380, 360}};
constexpr PointType FrontFace[4] = {{100, 360}, {380, 360}, {380, 400}, {100, 400}};
constexpr PointType DisplayWindow[4] = {{308, 363}, {339, 363}, {339, 387}, {308, 387}};

// Left edges of the boxes. With LightBoxY each box covers rows 385 to 390, so a patch has to stay
// within rows 386 to 389 to leave the outline intact.
constexpr std::int16_t LightBoxX[4] = {210, 230, 250, 270};
constexpr std::int16_t LightBoxY = 390;

// The lit patch of each indicator light.
constexpr Segment LightPatches[4] = {
    {211, 389, 219, 386}, {232, 389, 238, 386}, {252, 389, 258, 386}, {272, 389, 278, 386},
};

constexpr int FlashCount = 100;
constexpr std::uint16_t FlashMs = 50;
constexpr std::uint16_t SloganMs = 1500;
constexpr std::uint16_t BlinkMs = 100;
constexpr std::uint16_t StandMs = 750;
constexpr int BlinkCount = 5;
constexpr int WipeLines = 1280;

std::int16_t I16(int v) { return static_cast<std::int16_t>(v); }

// FillPoly also traces the border in the current colour and line style, so the two faces get thick
// white edges while the display window, filled after the switch to NormWidth, gets thin ones.
void FillQuad(const PointType (&points)[4], std::uint16_t colour) {
  PointType poly[4];
  for (int i = 0; i < 4; ++i) poly[i] = points[i];
  SetFillStyle(SolidFill, colour);
  FillPoly(4, poly);
}

// Two neighbouring dots of one colour.
void DotPair(std::int16_t x, std::int16_t y, std::uint16_t colour) {
  PutPixel(x, y, colour);
  PutPixel(I16(x + 1), y, colour);
}

// Fixed dots put on three rows of a column pair, left column first.
void DotColumnPair(std::int16_t x, const std::int16_t (&rows)[3], std::uint16_t colour) {
  for (std::int16_t row : rows) PutPixel(x, row, colour);
  for (std::int16_t row : rows) PutPixel(I16(x + 1), row, colour);
}

// Fixed dots at the top and bottom of a column pair: (x, top) (x+1, top) (x, bottom) (x+1, bottom).
void DotCaps(std::int16_t x, std::int16_t top, std::int16_t bottom, std::uint16_t colour) {
  DotPair(x, top, colour);
  DotPair(x, bottom, colour);
}

constexpr std::int16_t MiddleRows[3] = {371, 375, 378};

// The sign over the rival brand, held for holdMs; leaves the colour black.
void BrandSign(std::uint16_t holdMs) {
  SetColor(Red);
  MoveTo(75, 150);
  SetTextStyle(DefaultFont, HorizDir, 2);
  OutText("USRobotics");
  SetLineStyle(SolidLn, 0, ThickWidth);
  Circle(155, 155, 86);
  Line(88, 210, 221, 100);
  Delay(holdMs);
  SetColor(Black);
}

}  // namespace

void DrawLightBox(std::int16_t x, std::int16_t y) {
  Line(x, y, I16(x + 10), y);
  Line(x, y, x, I16(y - 5));
  Line(I16(x + 10), y, I16(x + 10), I16(y - 5));
  Line(x, I16(y - 5), I16(x + 10), I16(y - 5));
}

void DrawModemBody() {
  ClearDevice();
  SetColor(White);
  SetLineStyle(SolidLn, 0, ThickWidth);
  for (const Segment& s : BodyLines) Line(s.x1, s.y1, s.x2, s.y2);
  FillQuad(TopFace, LightGrey);
  for (int k = 0; k <= 3; ++k) Line(I16(240 + 40 * k), 320, I16(400 + 40 * k), 220);
  FillQuad(FrontFace, DarkGrey);
  SetLineStyle(SolidLn, 0, NormWidth);
  FillQuad(DisplayWindow, Black);
  for (std::int16_t x : LightBoxX) DrawLightBox(x, LightBoxY);
}

void DrawModemLettering() {
  // The first word keeps the text style in force: the 8x8 font at size 1.
  MoveTo(105, 370);
  OutText("Supra");
  Line(105, 383, GetX(), 383);
  SetTextStyle(DefaultFont, HorizDir, 2);
  OutText("FAX");
  // OutText leaves the current position at the end of the text. With "FAX" ending at x = 193, this
  // rule runs from 190 to 233, just where the five 8-pixel letters of the next word end.
  Line(I16(GetX() - 3), 370, I16(GetX() + 40), 370);
  SetTextStyle(DefaultFont, HorizDir, 1);
  MoveTo(GetX(), 375);
  OutText("Modem");
  OutText(" V.32bis");
}

void DrawDisplayDots() {
  for (int p = 1; p <= 7; ++p) {
    const std::int16_t y = I16(363 + 3 * p);
    DotPair(310, y, LightGreen);
    DotPair(314, y, DarkGrey);
    // Drawn after the grey pair at 314, so green wins where the rows meet, at 375 and 378. The
    // caps at 317 come before their grey pair, which covers row 378 when p is 5, but the later
    // passes put the green back.
    DotColumnPair(314, MiddleRows, LightGreen);
    DotCaps(317, 368, 378, LightGreen);
    DotPair(317, y, DarkGrey);
    DotPair(320, y, LightGreen);
    DotPair(323, y, DarkGrey);
    DotPair(326, y, DarkGrey);
    DotColumnPair(327, MiddleRows, LightGreen);
    DotCaps(330, 368, 378, LightGreen);
    DotPair(330, y, DarkGrey);
    DotPair(333, y, LightGreen);
    DotPair(336, y, DarkGrey);
  }
}

void DrawPowerLamp() {
  SetFillStyle(SolidFill, Black);
  Bar(350, 362, 370, 388);
  Circle(360, 380, 5);
  MoveTo(340, 390);
  OutText("Power");
}

void FlashIndicators() {
  for (int i = 0; i < FlashCount; ++i) {
    SetFillStyle(SolidFill, Red);
    // The chosen patch is painted black again before the next pick, so no two are lit together and
    // the loop ends with none lit, after about 100 * 50 ms = 5 s.
    const Segment& patch = LightPatches[Random(4)];
    Bar(patch.x1, patch.y1, patch.x2, patch.y2);
    Delay(FlashMs);
    SetFillStyle(SolidFill, Black);
    Bar(patch.x1, patch.y1, patch.x2, patch.y2);
  }
}

void ShowSlogan() {
  MoveTo(50, 50);
  SetTextStyle(DefaultFont, HorizDir, 3);
  OutText("Kalvex says:");
  MoveTo(50, 100);
  OutText("Supra Rules!");
  Delay(SloganMs);
  SetFillStyle(SolidFill, Black);
  // Twelve characters of 24 pixels end at x = 338, so this box covers both lines of the slogan and
  // stays clear of the case.
  Bar(50, 50, 350, 200);
}

void CrossOutBrand() {
  for (int i = 0; i < BlinkCount; ++i) {
    BrandSign(BlinkMs);
    // BrandSign has just set the colour to black and left the thick line in force, so repeating
    // its shapes and text at the same places erases the sign.
    Circle(155, 155, 86);
    Line(88, 210, 221, 100);
    MoveTo(75, 150);
    SetTextStyle(DefaultFont, HorizDir, 2);
    OutText("USRobotics");
    Delay(BlinkMs);
  }
  BrandSign(StandMs);
}

void WipeScreen() {
  SetLineStyle(SolidLn, 0, NormWidth);
  // Line a holds the points where x - y + 480 = a, so the far corner (639, 0) is reached at a =
  // 1119 and the passes after that fall outside the screen.
  for (int a = 1; a <= WipeLines; ++a) Line(0, I16(480 - a), I16(a), 480);
}

void ModemAdvert() {
  DrawModemBody();
  DrawModemLettering();
  DrawDisplayDots();
  DrawPowerLamp();
  FlashIndicators();
  ShowSlogan();
  CrossOutBrand();
  WipeScreen();
}

}  // namespace amber
