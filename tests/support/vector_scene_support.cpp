/*
 * Turns video memory into sorted lists of packed lit pixels and compares, draws and watches
 * pictures in that form. Lit produces the order that the set operations rely on, and they preserve
 * it. ReferenceScreen and ProbeTextStyle draw through the global graph calls, then pass video
 * memory to Lit. The two front-ends work during a run instead: WaitWatcher matches refreshes to
 * delays in the trace, and RefreshSummary accumulates presented frames.
 */
#include "support/vector_scene_support.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime_state.h"

namespace amber::testing {

LitPixels Lit(const std::vector<std::uint8_t>& pixels) {
  LitPixels out;
  // Ascending indices leave the list sorted with each position once, as the set algorithms need.
  // Colour 15 at (3, 2) has index 1283 and packs to 1283 * 16 + 15 = 20543.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != 0) out.push_back(static_cast<std::uint32_t>(i) << 4 | (pixels[i] & 15u));
  return out;
}

namespace {
// Ignoring colour makes two pixels at one place equal, so Union keeps the one from `a`, and
// Without drops a pixel even where `b` has another colour.
bool ByPosition(std::uint32_t a, std::uint32_t b) { return PositionOf(a) < PositionOf(b); }
}  // namespace

LitPixels Union(const LitPixels& a, const LitPixels& b) {
  LitPixels out;
  std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), ByPosition);
  return out;
}

LitPixels Without(const LitPixels& a, const LitPixels& b) {
  LitPixels out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out), ByPosition);
  return out;
}

LitPixels WithoutRows(const LitPixels& a, int first, int last) {
  LitPixels out;
  for (auto p : a)
    if (YOf(p) < first || YOf(p) > last) out.push_back(p);
  return out;
}

std::size_t Differences(const LitPixels& a, const LitPixels& b) {
  LitPixels out;
  std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  // A pixel lit in both but in different colours appears twice.
  return out.size();
}

std::string Describe(const LitPixels& a) {
  if (a.empty()) return "nothing lit";
  // The bounds start inside out, so the first pixel sets all four.
  int x0 = kScreenW, y0 = kScreenH, x1 = -1, y1 = -1;
  for (auto p : a) {
    x0 = std::min(x0, XOf(p));
    x1 = std::max(x1, XOf(p));
    y0 = std::min(y0, YOf(p));
    y1 = std::max(y1, YOf(p));
  }
  return std::to_string(a.size()) + " px in [" + std::to_string(x0) + ".." + std::to_string(x1) + "]x[" +
         std::to_string(y0) + ".." + std::to_string(y1) + "]";
}

ReferenceScreen::ReferenceScreen() : pc_(std::make_unique<TestPc>()) { pc_->startGraphics(); }

const LitPixels& ReferenceScreen::glyph(const Glyph& g) {
  // Letter, x, y and size each get their own bits. The unsigned casts keep a negative coordinate
  // from sign-extending over its neighbours: x = -1 becomes 0xFFFF.
  const std::uint64_t key = static_cast<std::uint64_t>(static_cast<unsigned char>(g.letter)) << 48 |
                            static_cast<std::uint64_t>(static_cast<std::uint16_t>(g.x)) << 32 |
                            static_cast<std::uint64_t>(static_cast<std::uint16_t>(g.y)) << 16 | g.size;
  // Map entries stay put when others are added, so a returned reference lasts as long as this
  // object.
  auto found = cache_.find(key);
  if (found == cache_.end()) found = cache_.emplace(key, glyphs({g})).first;
  return found->second;
}

LitPixels ReferenceScreen::glyphs(const std::vector<Glyph>& gs) {
  // Drawing goes to the current PC but the result is read from pc_, so the two must be the same
  // machine.
  ClearDevice();
  SetColor(15);
  for (const Glyph& g : gs) {
    SetTextStyle(TriplexFont, HorizDir, g.size);
    OutTextXY(g.x, g.y, std::string_view(&g.letter, 1));
  }
  return Lit(pc_->video().pixels());
}

LitPixels ReferenceScreen::text(std::uint16_t font, std::uint16_t size, std::uint16_t colour, std::int16_t x,
                                std::int16_t y, const std::string& s) {
  ClearDevice();
  SetColor(colour);
  SetTextStyle(font, HorizDir, size);
  OutTextXY(x, y, s);
  return Lit(pc_->video().pixels());
}

LitPixels ProbeTextStyle() {
  ClearDevice();
  OutTextXY(kProbeX, kProbeY, kProbeText);
  // No style or colour is set first, so what the scene left behind shows in the pixels.
  return Lit(runtime::CurrentRuntime().machine().video().pixels());
}

void WaitWatcher::reached(machine::Machine& machine, machine::Nanos t) {
  const auto& events = machine.trace().events();
  // Scanning resumes where the last refresh stopped. If several delays arrived since, only the
  // newest is kept, but all are counted, so the numbering still matches the trace.
  for (; scanned_ < events.size(); ++scanned_) {
    if (events[scanned_].ev != "delay") continue;
    start_ = events[scanned_].time;
    ms_ = static_cast<int>(events[scanned_].integer("ms"));
    ++delays_;
  }
  const int current = delays_ - 1;
  if (current < 0 || current == lastSeen_) return;
  // A 50 ms wait begun at 1000 ms accepts refreshes from 1000 to 1050 inclusive. A refresh outside
  // leaves lastSeen_ alone.
  if (t < start_ || t > start_ + ms_ * machine::kNanosPerMilli) return;
  lastSeen_ = current;
  onWait_(current, ms_, machine.video());
}

void RefreshSummary::presentFrame(const machine::Frame& frame) {
  std::size_t lit = 0;
  const int w = std::min(frame.width, kScreenW), h = std::min(frame.height, kScreenH);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t c = frame.at(x, y);
      if (c == 0) continue;
      ++lit;
      ++colourCounts[c];
      everLit[static_cast<std::size_t>(y * kScreenW + x)] = true;
    }
  // An all-black frame is recorded too, with a count of 0.
  refreshes.push_back({frame.time, lit});
}

std::vector<int> DelaysOf(const machine::Trace& trace) {
  std::vector<int> out;
  for (const auto& e : trace.eventsOf("delay")) out.push_back(static_cast<int>(e.integer("ms")));
  return out;
}

}  // namespace amber::testing
