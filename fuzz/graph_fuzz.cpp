// The graphics library on any sequence of calls with any 16-bit arguments:
// each input is decoded into calls of every primitive of graph.h, mixed with
// mode changes behind the library's back. Whatever the calls, the library
// writes only into the active mode's pixel memory and only colours that
// memory holds (looked at before each mode set or clear, and at the end), never into the text memory, and each input is a bounded
// amount of work (at most kMaxCalls calls, polygons of at most kMaxPoints
// points, strings of at most kMaxText characters).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/graph/graph.h"
#include "platform/graph/graphics_library.h"
#include "platform/machine/video_mode.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace {

constexpr std::size_t kMaxCalls = 48;
constexpr std::size_t kMaxPoints = 24;
constexpr std::size_t kMaxText = 24;

// Reads the input as a stream of values; past its end every value is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::string text() {
    const std::size_t n = u8() % (kMaxText + 1);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(u8()));
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "graph_fuzz: %s\n", what);
    std::abort();
  }
}

struct Harness {
  amber::EmulatedPc pc;
  Harness() {
    pc.runtime().setEchoToStdout(false);
    pc.runtime().startUp();
  }
};

Harness& TheHarness() {
  static Harness* harness = new Harness;
  return *harness;
}

// A pattern in the text memory, which graphics calls must leave alone.
std::uint8_t TextPattern(int column, int row) { return static_cast<std::uint8_t>(column * 7 + row * 13 + 1); }

void FillTextMemory(amber::machine::VideoAdapter& video) {
  for (int row = 0; row < amber::machine::kTextRows; ++row)
    for (int column = 0; column < amber::machine::kTextColumns; ++column)
      video.setCell(column, row, {TextPattern(column, row), TextPattern(row, column)});
}

void CheckTextMemory(const amber::machine::VideoAdapter& video) {
  for (int row = 0; row < amber::machine::kTextRows; ++row)
    for (int column = 0; column < amber::machine::kTextColumns; ++column) {
      const auto& cell = video.cell(column, row);
      Check(cell.ch == TextPattern(column, row) && cell.attr == TextPattern(row, column),
            "a graphics call wrote into the text memory");
    }
}

void CheckPixelMemory(const amber::machine::VideoAdapter& video) {
  if (!video.inGraphicsMode()) return;
  Check(video.pixels().size() >= static_cast<std::size_t>(video.surfaceWidth() * video.surfaceHeight()),
        "the pixel memory is smaller than the mode");
  if (video.biosMode() != 0x12) return;
  for (const std::uint8_t p : video.pixels()) Check(p <= 0x0F, "a colour the 16-colour memory cannot hold");
}

void StartGraphics(Input& in) {
  std::int16_t driver = amber::Detect;
  std::int16_t mode = 0;
  amber::RegisterBGIdriver(in.u8() % 8 == 0 ? nullptr : amber::EgaVgaDriver());
  amber::RegisterBGIfont(in.u8() % 8 == 0 ? nullptr : amber::TriplexFontImage());
  if (in.u8() % 8 == 0) {
    driver = in.i16();
    mode = in.i16();
  }
  amber::InitGraph(driver, mode, "");
  static_cast<void>(amber::GraphResult());
}

void OneCall(Input& in, amber::machine::VideoAdapter& video) {
  using namespace amber;
  switch (in.u8() % 30) {
    case 0: SetColor(in.u16()); break;
    case 1: {
      const std::uint16_t style = in.u16(), pattern = in.u16(), thickness = in.u16();
      SetLineStyle(style, pattern, thickness);
      break;
    }
    case 2: {
      const std::uint16_t pattern = in.u16(), colour = in.u16();
      SetFillStyle(pattern, colour);
      break;
    }
    case 3: {
      const std::uint16_t font = in.u16(), direction = in.u16(), size = in.u16();
      SetTextStyle(font, direction, size);
      break;
    }
    case 4: {
      const std::int16_t x = in.i16(), y = in.i16();
      MoveTo(x, y);
      break;
    }
    case 5: {
      const std::int16_t x = in.i16(), y = in.i16();
      LineTo(x, y);
      break;
    }
    case 6: {
      const std::int16_t x1 = in.i16(), y1 = in.i16(), x2 = in.i16(), y2 = in.i16();
      Line(x1, y1, x2, y2);
      break;
    }
    case 7: {
      const std::int16_t x1 = in.i16(), y1 = in.i16(), x2 = in.i16(), y2 = in.i16();
      Bar(x1, y1, x2, y2);
      break;
    }
    case 8: {
      const std::int16_t x1 = in.i16(), y1 = in.i16(), x2 = in.i16(), y2 = in.i16();
      const std::uint16_t depth = in.u16();
      const bool top = (in.u8() & 1) != 0;
      Bar3D(x1, y1, x2, y2, depth, top);
      break;
    }
    case 9: {
      std::vector<PointType> points(in.u8() % (kMaxPoints + 1));
      for (PointType& p : points) {
        p.x = in.i16();
        p.y = in.i16();
      }
      // The count as given, up to the points there are.
      const std::uint16_t count = static_cast<std::uint16_t>(std::min<std::size_t>(in.u16(), points.size()));
      FillPoly(count, points.empty() ? nullptr : points.data());
      break;
    }
    case 10: {
      const std::int16_t x = in.i16(), y = in.i16();
      Circle(x, y, in.u16());
      break;
    }
    case 11: {
      const std::int16_t x = in.i16(), y = in.i16();
      PutPixel(x, y, in.u16());
      break;
    }
    case 12: {
      const std::int16_t x = in.i16(), y = in.i16();
      OutTextXY(x, y, in.text());
      break;
    }
    case 13: OutText(in.text()); break;
    case 14: static_cast<void>(TextWidth(in.text())); break;
    case 15: static_cast<void>(TextHeight(in.text())); break;
    case 16:
      CheckPixelMemory(video);
      ClearDevice();
      break;
    // Calls that may set a BIOS mode, which clears the text memory: it gets
    // the pattern again.
    case 17:
      CheckPixelMemory(video);
      SetGraphMode(in.i16());
      FillTextMemory(video);
      break;
    case 18:
      CheckPixelMemory(video);
      CloseGraph();
      FillTextMemory(video);
      break;
    case 19:
      CheckPixelMemory(video);
      StartGraphics(in);
      FillTextMemory(video);
      break;
    case 20: static_cast<void>(GraphResult()); break;
    case 21: static_cast<void>(GraphErrorMsg(in.i16())); break;
    case 22:
      static_cast<void>(GetMaxX() + GetMaxY() + GetX() + GetY());
      static_cast<void>(GetColor());
      break;
    case 23: {
      // Mode 13h through the video BIOS, behind the library's back.
      CheckPixelMemory(video);
      Registers regs;
      regs.ax = 0x0013;
      Intr(0x10, regs);
      FillTextMemory(video);
      break;
    }
    case 24:
      // Text mode behind the library's back; its memory gets the pattern again.
      CheckPixelMemory(video);
      TextMode3();
      FillTextMemory(video);
      break;
    default: {
      // The calls the scenes make most: lines and bars at any place.
      const std::int16_t x1 = in.i16(), y1 = in.i16(), x2 = in.i16(), y2 = in.i16();
      if (in.u8() & 1)
        Line(x1, y1, x2, y2);
      else
        Bar(x1, y1, x2, y2);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = TheHarness();
  amber::machine::VideoAdapter& video = h.pc.machine().video();
  h.pc.machine().setVideoMode(amber::machine::kModeText80x25);
  h.pc.graphics().Reset();
  Input in(data, size);
  StartGraphics(in);
  FillTextMemory(video);
  for (std::size_t calls = 0; calls < kMaxCalls && !in.empty(); ++calls) OneCall(in, video);
  CheckPixelMemory(video);
  CheckTextMemory(video);
  return 0;
}
