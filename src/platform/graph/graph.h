/*
 * The interface uses plain integers and strings, so callers need none of the classes behind it.
 * InitGraph opens the library; until then the drawing calls return without drawing or recording an
 * error. The colour, line, fill and text settings can be changed while it is closed, but a
 * successful InitGraph or SetGraphMode resets them. A failure is kept as a single code, which a
 * later failure overwrites and GraphResult hands out.
 */
#pragma once
// The graphics library as the scenes call it: free functions acting on the
// current emulated PC, with the classic names and argument orders.
#include <cstdint>
#include <string>
#include <string_view>

namespace amber {

// Signed, so a corner may lie left of the screen or above it.
struct PointType {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

// Result codes.
enum : std::int16_t {
  // Errors are negative, which lets the two register functions return either a number or an error
  // in one value.
  grOk = 0,
  grNoInitGraph = -1,
  grNotDetected = -2,
  grFileNotFound = -3,
  grInvalidDriver = -4,
  grNoLoadMem = -5,
  grNoScanMem = -6,
  grNoFloodMem = -7,
  grFontNotFound = -8,
  grNoFontMem = -9,
  grInvalidMode = -10,
  grError = -11,
  grIOerror = -12,
  grInvalidFont = -13,
  grInvalidFontNum = -14,
  grInvalidDeviceNum = -15,
  grInvalidVersion = -18,
};

// Detect asks InitGraph to choose; it then stores VGA and VGAHi in the caller's variables.
enum : std::int16_t { Detect = 0, VGA = 9 };
enum : std::int16_t { VGAHi = 2 };
enum : std::int16_t { DefaultFont = 0, TriplexFont = 1, SmallFont = 2, SansSerifFont = 3, GothicFont = 4 };
// SetTextStyle accepts HorizDir only and answers VertDir with grError.
enum : std::int16_t { HorizDir = 0, VertDir = 1 };
enum : std::int16_t { SolidLn = 0 };
enum : std::int16_t { NormWidth = 1, ThickWidth = 3 };
enum : std::int16_t { EmptyFill = 0, SolidFill = 1 };

// Handles of the images linked into the program.
struct LinkedDriver;
// Incomplete here, so callers can only pass the pointers along.
struct LinkedFont;
const LinkedDriver* EgaVgaDriver();
const LinkedFont* GothicFontImage();
const LinkedFont* SansSerifFontImage();
const LinkedFont* SmallFontImage();
const LinkedFont* TriplexFontImage();

std::int16_t RegisterBGIdriver(const LinkedDriver* driver);
std::int16_t RegisterBGIfont(const LinkedFont* font);
void InitGraph(std::int16_t& graphDriver, std::int16_t& graphMode, std::string_view pathToDriver);
std::int16_t GraphResult();
std::string GraphErrorMsg(std::int16_t errorCode);
void CloseGraph();
void SetGraphMode(std::int16_t mode);
void ClearDevice();

std::int16_t GetMaxX();
std::int16_t GetMaxY();
std::int16_t GetX();
std::int16_t GetY();
std::uint16_t GetColor();

void SetColor(std::uint16_t colour);
void SetLineStyle(std::uint16_t lineStyle, std::uint16_t pattern, std::uint16_t thickness);
void SetFillStyle(std::uint16_t pattern, std::uint16_t colour);
void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t charSize);

void MoveTo(std::int16_t x, std::int16_t y);
void LineTo(std::int16_t x, std::int16_t y);
void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2);
void Bar3D(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint16_t depth, bool top);
void FillPoly(std::uint16_t numPoints, const PointType* polyPoints);
void Circle(std::int16_t x, std::int16_t y, std::uint16_t radius);
void PutPixel(std::int16_t x, std::int16_t y, std::uint16_t colour);

void OutTextXY(std::int16_t x, std::int16_t y, std::string_view text);
void OutText(std::string_view text);
std::uint16_t TextWidth(std::string_view text);
std::uint16_t TextHeight(std::string_view text);

}  // namespace amber
