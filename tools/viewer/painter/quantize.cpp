/*
 * Reduces a true-colour image to a palette of at most 256 registers and one register number per
 * pixel. Quantize first rounds the pixels to 6-bit levels and counts how often each level triple
 * occurs; the later steps work on those distinct colours, weighted by their counts. Boxes of
 * colours are split until 256 exist or none can be split, then averaged into registers. Each
 * distinct colour is matched once, so a pixel needs only a lookup.
 */
#include "quantize.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace orbix::painter {
namespace {

using Level = std::array<int, 3>;

struct Entry {
  Level colour;
  int count;
};

struct Box {
  std::vector<Entry> entries;
  int pixels = 0;
  int axis = 0;
  int range = 0;

  // Must run again whenever entries change, since priority() and the split read these cached
  // results. Starting range at -1 lets a box of one colour still get an axis; on a tie the earlier
  // channel wins.
  void measure() {
    pixels = 0;
    Level lo{63, 63, 63}, hi{0, 0, 0};
    for (const Entry& e : entries) {
      pixels += e.count;
      for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], e.colour[a]);
        hi[a] = std::max(hi[a], e.colour[a]);
      }
    }
    range = -1;
    for (int a = 0; a < 3; ++a)
      if (hi[a] - lo[a] > range) {
        range = hi[a] - lo[a];
        axis = a;
      }
  }
  // Large, widely spread boxes are split first.
  double priority() const { return entries.size() < 2 ? -1.0 : static_cast<double>(range) * std::sqrt(pixels); }
};

// Input outside 0..1 is clamped first, so the result stays within 0 to 63; 0.5 gives 31.5 and
// rounds to 32.
int ToLevel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 63.0)); }

}  // namespace

IndexedImage Quantize(const RgbImage& image) {
  std::map<Level, int> histogram;
  std::vector<Level> levels;
  levels.reserve(image.pixels.size());
  for (const Colour& c : image.pixels) {
    const Level l{ToLevel(c.r), ToLevel(c.g), ToLevel(c.b)};
    levels.push_back(l);
    ++histogram[l];
  }

  std::vector<Box> boxes(1);
  for (const auto& [colour, count] : histogram) boxes[0].entries.push_back({colour, count});
  boxes[0].measure();
  while (boxes.size() < 256) {
    auto widest = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.priority() < b.priority(); });
    if (widest->priority() <= 0) break;
    Box& box = *widest;
    const int axis = box.axis;
    std::sort(box.entries.begin(), box.entries.end(),
              [axis](const Entry& a, const Entry& b) { return a.colour[axis] < b.colour[axis]; });
    // Split where half the box's pixels lie on either side.
    int seen = 0;
    std::size_t cut = 1;
    for (; cut < box.entries.size(); ++cut) {
      seen += box.entries[cut - 1].count;
      if (seen * 2 >= box.pixels) break;
    }
    // The loop can run off the end: counts 1, 1, 5 do not reach half before the last entry, so cut
    // becomes 3 and is pulled back to 2, leaving neither half empty.
    cut = std::clamp<std::size_t>(cut, 1, box.entries.size() - 1);
    Box upper;
    upper.entries.assign(box.entries.begin() + static_cast<std::ptrdiff_t>(cut), box.entries.end());
    box.entries.resize(cut);
    box.measure();
    upper.measure();
    // This may move the boxes in memory, so box must not be used afterwards.
    boxes.push_back(std::move(upper));
  }

  IndexedImage out;
  std::map<Level, std::uint8_t> registerOf;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    double sum[3] = {0, 0, 0};
    for (const Entry& e : boxes[i].entries)
      for (int a = 0; a < 3; ++a) sum[a] += static_cast<double>(e.colour[a]) * e.count;
    for (int a = 0; a < 3; ++a)
      out.palette[i * 3 + static_cast<std::size_t>(a)] =
          static_cast<std::uint8_t>(std::lround(sum[a] / std::max(boxes[i].pixels, 1)));
  }
  // Each colour to the nearest register (usually its own box's).
  for (const auto& [colour, count] : histogram) {
    int best = 0;
    int bestDistance = 1 << 30;
    // Only registers made from a box compete, so the unused black ones are never chosen.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      int d = 0;
      for (int a = 0; a < 3; ++a) {
        const int diff = colour[a] - out.palette[i * 3 + static_cast<std::size_t>(a)];
        d += diff * diff;
      }
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    registerOf[colour] = static_cast<std::uint8_t>(best);
  }
  out.pixels.reserve(levels.size());
  for (const Level& l : levels) out.pixels.push_back(registerOf[l]);
  return out;
}

}  // namespace orbix::painter
