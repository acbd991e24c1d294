// The library's classic free functions, acting on the current emulated PC.
#include "platform/graph/graph.h"

#include "platform/graph/graph_error_messages.h"
#include "platform/graph/graphics_library.h"

namespace amber {

using graph::CurrentGraphics;

std::int16_t RegisterBGIdriver(const LinkedDriver* driver) { return CurrentGraphics().registerDriver(driver); }
std::int16_t RegisterBGIfont(const LinkedFont* font) { return CurrentGraphics().registerFont(font); }
// Both references are written back: Detect is replaced by the driver and mode chosen, and a
// refused call leaves its error code in graphDriver.
void InitGraph(std::int16_t& graphDriver, std::int16_t& graphMode, std::string_view pathToDriver) {
  CurrentGraphics().initGraph(graphDriver, graphMode, pathToDriver);
}
// Reading clears the code, so a caller that needs it twice must keep a copy.
std::int16_t GraphResult() { return CurrentGraphics().takeResult(); }
// Works from the code alone and needs no current emulated PC.
std::string GraphErrorMsg(std::int16_t errorCode) { return graph::GraphErrorMessage(errorCode); }
void CloseGraph() { CurrentGraphics().closeGraph(); }
void SetGraphMode(std::int16_t mode) { CurrentGraphics().setGraphMode(mode); }
void ClearDevice() { CurrentGraphics().clearDevice(); }

std::int16_t GetMaxX() { return static_cast<std::int16_t>(CurrentGraphics().maxX()); }
std::int16_t GetMaxY() { return static_cast<std::int16_t>(CurrentGraphics().maxY()); }
std::int16_t GetX() { return CurrentGraphics().state().x; }
std::int16_t GetY() { return CurrentGraphics().state().y; }
// Gives the colour as it was set, not as it is drawn: after SetColor(17) this returns 17, while
// lines use the low four bits, colour 1.
std::uint16_t GetColor() { return CurrentGraphics().state().colour; }

void SetColor(std::uint16_t colour) { CurrentGraphics().setColor(colour); }
void SetLineStyle(std::uint16_t lineStyle, std::uint16_t pattern, std::uint16_t thickness) {
  CurrentGraphics().setLineStyle(lineStyle, pattern, thickness);
}
void SetFillStyle(std::uint16_t pattern, std::uint16_t colour) { CurrentGraphics().setFillStyle(pattern, colour); }
void SetTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t charSize) {
  CurrentGraphics().setTextStyle(font, direction, charSize);
}

void MoveTo(std::int16_t x, std::int16_t y) { CurrentGraphics().moveTo(x, y); }
void LineTo(std::int16_t x, std::int16_t y) { CurrentGraphics().lineTo(x, y); }
void Line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  CurrentGraphics().line(x1, y1, x2, y2);
}
void Bar(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
  CurrentGraphics().bar(x1, y1, x2, y2);
}
// The unsigned depth widens to int, so the library's bar3d gets no negative depth from here.
void Bar3D(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::uint16_t depth, bool top) {
  CurrentGraphics().bar3d(x1, y1, x2, y2, depth, top);
}
void FillPoly(std::uint16_t numPoints, const PointType* polyPoints) {
  // A null pointer with a count would make a span over no memory. With the count forced to 0 the
  // library sees an empty polygon and returns.
  if (polyPoints == nullptr) numPoints = 0;
  CurrentGraphics().fillPoly({polyPoints, numPoints});
}
void Circle(std::int16_t x, std::int16_t y, std::uint16_t radius) { CurrentGraphics().circle(x, y, radius); }
void PutPixel(std::int16_t x, std::int16_t y, std::uint16_t colour) { CurrentGraphics().putPixel(x, y, colour); }

void OutTextXY(std::int16_t x, std::int16_t y, std::string_view text) { CurrentGraphics().outTextXY(x, y, text); }
void OutText(std::string_view text) { CurrentGraphics().outText(text); }
// The library measures in int; a width above 65535 would wrap in this cast.
std::uint16_t TextWidth(std::string_view text) {
  return static_cast<std::uint16_t>(CurrentGraphics().textWidth(text));
}
// The height follows from the text style only, so the text passed makes no difference.
std::uint16_t TextHeight(std::string_view text) {
  return static_cast<std::uint16_t>(CurrentGraphics().textHeight(text));
}

}  // namespace amber
