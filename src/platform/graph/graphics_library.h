#pragma once
// The graphics library linked into the program: its start-up and shutdown,
// its drawing state and its primitives, acting on one emulated machine.
// The library keeps believing in its own 640x480 16-colour mode: it clips to
// that screen and writes into whatever mode the adapter is in, which drops
// what lies outside its memory.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/graph/drawing_state.h"
#include "platform/graph/graph.h"
#include "platform/graph/raster/canvas.h"
#include "platform/machine/machine.h"

namespace amber::graph {

class GraphicsLibrary {
 public:
  explicit GraphicsLibrary(machine::Machine& machine);

  // The library's preparation at program start-up: closed, no result, nothing
  // registered, default settings.
  void Reset();

  // --- Start-up and shutdown ---------------------------------------------
  std::int16_t registerDriver(const LinkedDriver* driver);
  std::int16_t registerFont(const LinkedFont* font);
  void initGraph(std::int16_t& driver, std::int16_t& mode, std::string_view pathToDriver);
  // The result of the last failing call (grOk if none); reading it clears it.
  std::int16_t takeResult();
  std::int16_t result() const { return result_; }
  void closeGraph();
  void setGraphMode(std::int16_t mode);
  bool isOpen() const { return open_; }
  // The BIOS mode in force before InitGraph, which CloseGraph sets again.
  int savedVideoMode() const { return savedVideoMode_; }

  // --- Settings ---------------------------------------------------------------
  const DrawingState& state() const { return state_; }
  int maxX() const { return kScreenWidth - 1; }
  int maxY() const { return kScreenHeight - 1; }
  void setColor(std::uint16_t colour);
  void setLineStyle(std::uint16_t style, std::uint16_t pattern, std::uint16_t thickness);
  void setFillStyle(std::uint16_t pattern, std::uint16_t colour);
  void setTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t charSize);

  // --- Drawing ------------------------------------------------------------------
  void clearDevice();
  void moveTo(int x, int y);
  void lineTo(int x, int y);
  void line(int x1, int y1, int x2, int y2);
  void bar(int x1, int y1, int x2, int y2);
  void bar3d(int x1, int y1, int x2, int y2, int depth, bool top);
  void fillPoly(std::span<const PointType> points);
  void circle(int x, int y, int radius);
  void putPixel(int x, int y, std::uint16_t colour);
  void outTextXY(int x, int y, std::string_view text);
  void outText(std::string_view text);
  int textWidth(std::string_view text) const;
  int textHeight(std::string_view text) const;

  static constexpr int kScreenWidth = 640;
  static constexpr int kScreenHeight = 480;
  static constexpr int kGraphicsBiosMode = 0x12;

 private:
  void enterGraphicsMode();
  void fail(std::int16_t code) { result_ = code; }
  bool strokeFontAvailable(int font);
  void drawLine(int x1, int y1, int x2, int y2);
  void drawText(int x, int y, std::string_view text);
  std::uint8_t drawColour() const { return static_cast<std::uint8_t>(state_.colour & 0x0F); }
  std::uint8_t fillColour() const;
  // Lets the call's time pass: `base` plus the pixels written since the last
  // charge, counted from `start`, the moment the call began to draw.
  void charge(machine::Nanos base, machine::Nanos start);
  void charge(machine::Nanos base) { charge(base, machine_.now()); }
  // Writes the runs in `fillSpans_` in the fill colour as the card does, top to
  // bottom over the time the call's overhead and the fill take from `start`.
  void landFill(machine::Nanos start);
  bool tracing() const { return machine_.trace().enabled(); }

  machine::Machine& machine_;
  Canvas canvas_;
  SpanList fillSpans_;  // the fill of the call under way
  DrawingState state_;
  bool open_ = false;
  std::int16_t result_ = grOk;
  bool driverRegistered_ = false;
  std::array<bool, 5> fontAvailable_{};  // by font number; 0 (the bitmap font) always is
  std::string driverPath_;
  int savedVideoMode_ = -1;
};

// The graphics library the facade functions act on (the one installed by the
// current emulated PC).
GraphicsLibrary& CurrentGraphics();

}  // namespace amber::graph
