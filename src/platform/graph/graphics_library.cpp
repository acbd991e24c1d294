// Start-up, shutdown and the settings of the graphics library.
#include "platform/graph/graphics_library.h"

#include <algorithm>

#include "platform/machine/current_instance.h"
#include "platform/graph/dos_file_lookup.h"
#include "platform/graph/graph_error_messages.h"
#include "platform/graph/linked_images.h"

namespace amber::graph {
namespace {

// The files the stroked fonts 1..4 are loaded from when not linked in.
constexpr std::array<const char*, 5> kFontFileNames = {"", "TRIP.CHR", "LITT.CHR", "SANS.CHR", "GOTH.CHR"};

// Separates two errors in initGraph: driver 3 is a known number without its adapter
// (grNotDetected), 11 is no driver number at all (grInvalidDeviceNum).
constexpr int kLastDriverNumber = 10;

}  // namespace

GraphicsLibrary& CurrentGraphics() { return machine::CurrentInstance<GraphicsLibrary>::get(); }

// Keeps a reference to the machine, which must therefore outlive the library.
GraphicsLibrary::GraphicsLibrary(machine::Machine& machine) : machine_(machine), canvas_(machine.video()) {
  Reset();
}

// Touches only the library's own state; the adapter stays in whatever mode it is in.
void GraphicsLibrary::Reset() {
  state_ = DrawingState{};
  open_ = false;
  result_ = grOk;
  driverRegistered_ = false;
  fontAvailable_ = {};
  fontAvailable_[kBitmapFont] = true;
  driverPath_.clear();
  // Means that no mode is saved; initGraph fills it in before it sets open_.
  savedVideoMode_ = -1;
  canvas_.setClip({0, 0, kScreenWidth - 1, kScreenHeight - 1});
  // The count is taken only to drop it, so that earlier pixels are not charged to the next call.
  canvas_.takePixelsWritten();
}

std::int16_t GraphicsLibrary::registerDriver(const LinkedDriver* driver) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "RegisterBGIdriver"}, {"name", driver ? driver->name : ""}});
  charge(machine_.costs().graphCall);
  if (driver == nullptr) {
    fail(grInvalidDriver);
    return grInvalidDriver;
  }
  driverRegistered_ = true;
  return driver->driver;
}

std::int16_t GraphicsLibrary::registerFont(const LinkedFont* font) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "RegisterBGIfont"}, {"name", font ? font->name : ""}});
  charge(machine_.costs().graphCall);
  // The range check also protects the array index below. Font 0 is refused, as Reset already marks
  // it available.
  if (font == nullptr || font->font < 1 || font->font > kLastStrokeFont) {
    fail(grInvalidFont);
    return grInvalidFont;
  }
  fontAvailable_[static_cast<std::size_t>(font->font)] = true;
  return font->font;
}

void GraphicsLibrary::initGraph(std::int16_t& driver, std::int16_t& mode, std::string_view pathToDriver) {
  if (tracing())
    machine_.traceEvent("graph", {{"op", "InitGraph"}, {"driver", driver}, {"mode", mode}, {"path", pathToDriver}});
  charge(machine_.costs().graphCall);
  // Kept even if the call is refused, because setTextStyle later looks for font files in this
  // directory.
  driverPath_ = std::string(pathToDriver);
  // A refusal leaves the video mode and open_ as they were, so a library that was open stays open.
  const auto refuse = [&](std::int16_t code) {
    fail(code);
    driver = code;
  };

  if (driver == Detect) {
    if (!machine_.config().displayPresent) return refuse(grNotDetected);
    driver = VGA;
    mode = VGAHi;
  }
  if (driver < 0 || driver > kLastDriverNumber) return refuse(grInvalidDeviceNum);
  // Only a VGA is ever fitted; the other adapters' drivers find nothing.
  if (driver != VGA || !machine_.config().displayPresent) return refuse(grNotDetected);
  if (mode != VGAHi) return refuse(grInvalidMode);

  // The file search is skipped only if the driver is both registered and linked in according to
  // the configuration. The search costs its time whether or not the file turns up.
  if (!driverRegistered_ || !machine_.config().driverLinkedIn) {
    machine_.advance(machine_.costs().fileCall);
    if (!DosFileExists(driverPath_, kDriverFileName)) return refuse(grFileNotFound);
  }

  // Saved only on the way from closed to open. A second InitGraph without CloseGraph would
  // otherwise save the graphics mode, and closing would return to that.
  if (!open_) savedVideoMode_ = machine_.video().biosMode();
  enterGraphicsMode();
  open_ = true;
  // Success here wipes an earlier error; the other calls leave result_ alone when they succeed.
  result_ = grOk;
}

std::int16_t GraphicsLibrary::takeResult() {
  const std::int16_t r = result_;
  result_ = grOk;
  return r;
}

void GraphicsLibrary::closeGraph() {
  if (tracing()) machine_.traceEvent("graph", {{"op", "CloseGraph"}, {"open", open_}});
  if (!open_) {
    fail(grNoInitGraph);
    return;
  }
  charge(machine_.costs().graphCall);
  // Back to the mode the program started in. Where that is the text mode
  // already showing (the program's last words are on it), the mode is set
  // without clearing its memory, so they stay to be read, as a DOS prompt
  // leaves them.
  const machine::VideoAdapter& video = machine_.video();
  const bool alreadyShowing = !video.inGraphicsMode() && video.biosMode() == savedVideoMode_;
  machine_.setVideoMode(alreadyShowing ? savedVideoMode_ | machine::kModeKeepMemory : savedVideoMode_);
  // The saved mode may stay behind, since the next initGraph finds the library closed and saves
  // afresh.
  open_ = false;
}

void GraphicsLibrary::setGraphMode(std::int16_t mode) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "SetGraphMode"}, {"mode", mode}});
  // Checked before the charge, so a call on a closed library takes no time, while a wrong mode is
  // still charged.
  if (!open_) return fail(grNoInitGraph);
  charge(machine_.costs().graphCall);
  if (mode != VGAHi) return fail(grInvalidMode);
  enterGraphicsMode();
}

// Registered fonts, the driver path and the canvas clip survive this; only the drawing settings
// start over.
void GraphicsLibrary::enterGraphicsMode() {
  machine_.setVideoMode(kGraphicsBiosMode);
  state_ = DrawingState{};
}

void GraphicsLibrary::setColor(std::uint16_t colour) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "SetColor"}, {"colour", colour}});
  charge(machine_.costs().graphCall);
  state_.colour = colour;
}

// The pattern is traced but otherwise ignored. A refused call leaves the previous thickness in
// force.
void GraphicsLibrary::setLineStyle(std::uint16_t style, std::uint16_t pattern, std::uint16_t thickness) {
  if (tracing())
    machine_.traceEvent("graph",
                        {{"op", "SetLineStyle"}, {"style", style}, {"pattern", pattern}, {"thickness", thickness}});
  charge(machine_.costs().graphCall);
  // Solid lines only, one or three pixels wide.
  if (style != SolidLn || (thickness != NormWidth && thickness != ThickWidth)) return fail(grError);
  state_.lineThickness = thickness;
}

void GraphicsLibrary::setFillStyle(std::uint16_t pattern, std::uint16_t colour) {
  if (tracing()) machine_.traceEvent("graph", {{"op", "SetFillStyle"}, {"pattern", pattern}, {"colour", colour}});
  charge(machine_.costs().graphCall);
  if (pattern != EmptyFill && pattern != SolidFill) return fail(grError);
  state_.fillPattern = pattern;
  state_.fillColour = colour;
}

// The order of checks matters: the font number is tested before it serves as an index, and the
// direction before a file search that would cost time. Nothing is stored until all three pass.
void GraphicsLibrary::setTextStyle(std::uint16_t font, std::uint16_t direction, std::uint16_t charSize) {
  if (tracing())
    machine_.traceEvent("graph", {{"op", "SetTextStyle"}, {"font", font}, {"direction", direction}, {"size", charSize}});
  charge(machine_.costs().graphCall);
  if (font > kLastStrokeFont) return fail(grInvalidFontNum);
  if (direction != HorizDir) return fail(grError);
  if (!strokeFontAvailable(font)) return fail(grFontNotFound);
  state_.text.font = font;
  // A size out of range is moved to the nearer limit, not refused.
  state_.text.charSize = std::clamp<int>(charSize, kSmallestCharSize, kLargestCharSize);
}

// A font once found is remembered. A missing one is searched for, and charged, again on each
// request, so a file that appears later is picked up.
bool GraphicsLibrary::strokeFontAvailable(int font) {
  const auto index = static_cast<std::size_t>(font);
  if (fontAvailable_[index]) return true;
  // Not linked in: the font file from the driver's directory will do.
  machine_.advance(machine_.costs().fileCall);
  fontAvailable_[index] = DosFileExists(driverPath_, kFontFileNames[index]);
  return fontAvailable_[index];
}

// An empty fill still paints, in colour 0. Otherwise the low four bits count: 18 gives colour 2.
std::uint8_t GraphicsLibrary::fillColour() const {
  return state_.fillPattern == EmptyFill ? 0 : static_cast<std::uint8_t>(state_.fillColour & 0x0F);
}

void GraphicsLibrary::charge(machine::Nanos base, machine::Nanos start) {
  const machine::CostModel& costs = machine_.costs();
  // Advancing to a moment, not by an amount, keeps a fill's time from counting twice. If a call
  // starts at 1000 and costs 300, and its fill has already run the clock to 1250, the clock stops
  // at 1300. Taking both counts resets them, so each pixel is paid for once.
  machine_.advanceTo(start + costs.drawing(base + costs.graphPixel * canvas_.takePixelsWritten() +
                                           costs.graphSpanPixel * canvas_.takeSpanPixelsWritten()));
}

}  // namespace amber::graph
