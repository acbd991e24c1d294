#pragma once
// Helpers for the 640x480 scene tests: pictures of video memory as sets of lit
// pixels, a front-end that looks at video memory while the program waits, a
// front-end that sums up every refresh the viewer sees, and reference pictures
// drawn on a screen of their own.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "support/test_pc.h"

namespace amber::testing {

inline constexpr int kScreenW = 640;
inline constexpr int kScreenH = 480;

// The non-zero pixels of a 640x480 picture, in memory order, each packed as
// (y * 640 + x) << 4 | colour.
using LitPixels = std::vector<std::uint32_t>;

LitPixels Lit(const std::vector<std::uint8_t>& pixels);
inline std::uint32_t PositionOf(std::uint32_t packed) { return packed >> 4; }
inline int ColourOf(std::uint32_t packed) { return static_cast<int>(packed & 15u); }
inline int XOf(std::uint32_t packed) { return static_cast<int>(PositionOf(packed) % kScreenW); }
inline int YOf(std::uint32_t packed) { return static_cast<int>(PositionOf(packed) / kScreenW); }

// Positions lit in both, in either, in `a` but not in `b` (colours ignored;
// the result keeps the colours of `a`).
LitPixels Union(const LitPixels& a, const LitPixels& b);
LitPixels Without(const LitPixels& a, const LitPixels& b);
// `a` with the rows first..last taken out.
LitPixels WithoutRows(const LitPixels& a, int first, int last);
// How many pixels differ in position or colour.
std::size_t Differences(const LitPixels& a, const LitPixels& b);
// "n px in [x0..x1]x[y0..y1]" for failure messages.
std::string Describe(const LitPixels& a);

// One character of a stroked-font drawing: what, where, at which size.
struct Glyph {
  char letter;
  std::int16_t x;
  std::int16_t y;
  std::uint16_t size;
};

// A screen of its own for reference pictures: a fresh 640x480 PC on which
// triplex characters are drawn in white, one call each, on black. While one
// exists it is the current PC; make it after the scene has run and let it go
// before touching the scene's PC again.
class ReferenceScreen {
 public:
  ReferenceScreen();
  ReferenceScreen(const ReferenceScreen&) = delete;
  ReferenceScreen& operator=(const ReferenceScreen&) = delete;

  // One character alone on a cleared screen (kept after the first call).
  const LitPixels& glyph(const Glyph& g);
  // Several characters together on a cleared screen.
  LitPixels glyphs(const std::vector<Glyph>& gs);
  // A string at (x, y) in a given font, size and colour on a cleared screen.
  LitPixels text(std::uint16_t font, std::uint16_t size, std::uint16_t colour, std::int16_t x,
                 std::int16_t y, const std::string& s);

 private:
  std::unique_ptr<TestPc> pc_;
  std::map<std::uint64_t, LitPixels> cache_;
};

// The probe for the text style a scene leaves behind: clears the screen and
// writes this string at this place with whatever style and colour are set.
inline constexpr const char* kProbeText = "AMw";
inline constexpr std::int16_t kProbeX = 40;
inline constexpr std::int16_t kProbeY = 200;
LitPixels ProbeTextStyle();

// Looks at video memory at the first refresh inside each wait of the program:
// `onWait(n, ms, video)` for the n-th Delay (from 0) of the run, while the
// picture that wait shows stands unchanged. Waits shorter than a refresh may
// hold no refresh and are then not seen.
class WaitWatcher : public machine::FrontEnd {
 public:
  using Callback = std::function<void(int delay, int ms, const machine::VideoAdapter& video)>;
  explicit WaitWatcher(Callback onWait) : onWait_(std::move(onWait)) {}
  void reached(machine::Machine& machine, machine::Nanos t) override;

 private:
  Callback onWait_;
  std::size_t scanned_ = 0;
  int delays_ = 0;
  machine::Nanos start_ = 0;
  int ms_ = -1;
  int lastSeen_ = -1;
};

// What the viewer sees over a stretch of refreshes, summed up without keeping
// the frames: every position lit in any of them, the colours that appeared,
// and how many pixels each refresh lit.
class RefreshSummary : public machine::FrontEnd {
 public:
  // Refreshes before this time are not looked at.
  machine::Nanos from = 0;

  bool wantsFrame(machine::Nanos t) const override { return t >= from; }
  void presentFrame(const machine::Frame& frame) override;

  std::vector<bool> everLit = std::vector<bool>(kScreenW * kScreenH, false);
  std::vector<std::size_t> colourCounts = std::vector<std::size_t>(256, 0);
  struct Refresh {
    machine::Nanos time;
    std::size_t lit;
  };
  std::vector<Refresh> refreshes;
  bool ever(int x, int y) const { return everLit[static_cast<std::size_t>(y * kScreenW + x)]; }
};

// The ms of every Delay in the trace, in order.
std::vector<int> DelaysOf(const machine::Trace& trace);

}  // namespace amber::testing
