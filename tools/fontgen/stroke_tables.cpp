#include "stroke_tables.h"

#include <algorithm>
#include <stdexcept>

namespace amber::fontgen {
namespace {

constexpr int kFirstChar = 32;
constexpr int kCharCount = 95;

// A glyph with its x relative to its left bound and y relative to the cap line.
struct ConvertedGlyph {
  int advance;
  std::vector<HersheyPoint> points;
};

void RequireFitsInt8(int value, const char* what, char ch) {
  if (value < -128 || value > 127) {
    throw std::runtime_error(std::string(what) + " of '" + ch + "' does not fit the table: " +
                             std::to_string(value));
  }
}

ConvertedGlyph Convert(const HersheyGlyph& glyph, int capTop, char ch) {
  int left = glyph.left;
  int right = glyph.right;
  // A few records carry no usable width (the triplex 'J' has left == right);
  // such glyphs are spaced by the extent of their strokes instead.
  if (right - left <= 0) {
    if (glyph.points.empty()) throw std::runtime_error(std::string("no width for '") + ch + "'");
    auto [minX, maxX] = std::minmax_element(
        glyph.points.begin(), glyph.points.end(),
        [](const HersheyPoint& a, const HersheyPoint& b) { return a.x < b.x; });
    left = minX->x;
    right = maxX->x;
  }
  ConvertedGlyph out{right - left, {}};
  RequireFitsInt8(out.advance, "advance", ch);
  for (const HersheyPoint& p : glyph.points) {
    HersheyPoint q{p.x - left, p.y - capTop, p.penDown};
    RequireFitsInt8(q.x, "x", ch);
    RequireFitsInt8(q.y, "y", ch);
    out.points.push_back(q);
  }
  return out;
}

// The cap line and baseline: the top and bottom of the capital 'H'.
std::pair<int, int> CapLineAndBaseline(const HersheyGlyph& h) {
  if (h.points.empty()) throw std::runtime_error("the glyph for 'H' is empty");
  auto [minY, maxY] = std::minmax_element(
      h.points.begin(), h.points.end(),
      [](const HersheyPoint& a, const HersheyPoint& b) { return a.y < b.y; });
  return {minY->y, maxY->y};
}

}  // namespace

StrokeTableSource MakeStrokeTableSource(const std::vector<HersheyGlyph>& glyphs,
                                        const std::string& function, const std::string& name) {
  if (glyphs.size() < kCharCount) {
    throw std::runtime_error("font has " + std::to_string(glyphs.size()) +
                             " glyphs, fewer than the 95 printable characters");
  }
  auto [capTop, baselineRaw] = CapLineAndBaseline(glyphs['H' - kFirstChar]);

  std::vector<ConvertedGlyph> converted;
  int top = 0;
  int bottom = 0;
  for (int i = 0; i < kCharCount; ++i) {
    char ch = static_cast<char>(kFirstChar + i);
    converted.push_back(Convert(glyphs[static_cast<std::size_t>(i)], capTop, ch));
    for (const HersheyPoint& p : converted.back().points) {
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  StrokeMetrics metrics{baselineRaw - capTop, top, baselineRaw - capTop, 0};
  metrics.descent = std::max(0, bottom - metrics.baseline);

  std::string vertices;
  std::string table;
  std::size_t offset = 0;
  for (int i = 0; i < kCharCount; ++i) {
    const ConvertedGlyph& g = converted[static_cast<std::size_t>(i)];
    char ch = static_cast<char>(kFirstChar + i);
    std::string label = std::string("'") + (ch == '\\' || ch == '\'' ? "\\" : "") + ch + "'";
    if (!g.points.empty()) {
      vertices += "    // " + label + "\n   ";
      for (const HersheyPoint& p : g.points) {
        vertices += " {" + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                    (p.penDown ? "true" : "false") + "},";
      }
      vertices += "\n";
    }
    // The count as a std::size_t: a bare 0 would also be a null pointer, and
    // some standard libraries then cannot tell span's two constructors apart.
    table += "    {" + std::to_string(g.advance) + ", std::span<const StrokeVertex>(kVertices + " +
             std::to_string(offset) + ", std::size_t{" + std::to_string(g.points.size()) + "})},  // " +
             label + "\n";
    offset += g.points.size();
  }

  StrokeTableSource out;
  out.metrics = metrics;
  out.code =
      "// Generated at build time from a Hershey font; do not edit.\n"
      "#include \"platform/graph/fonts.h\"\n\n"
      "namespace amber::graph {\n"
      "namespace {\n\n"
      "constexpr StrokeVertex kVertices[" + std::to_string(std::max<std::size_t>(offset, 1)) +
      "] = {\n" + (offset == 0 ? std::string("    {0,0,false},\n") : vertices) +
      "};\n\n"
      "constexpr StrokeGlyph kGlyphs[95] = {\n" + table +
      "};\n\n"
      "}  // namespace\n\n"
      "const StrokeFont& " + function + "() {\n"
      "  static constexpr StrokeFont font{\"" + name + "\", " +
      std::to_string(metrics.capHeight) + ", " + std::to_string(metrics.top) + ", " +
      std::to_string(metrics.baseline) + ", " + std::to_string(metrics.descent) +
      ", kGlyphs};\n"
      "  return font;\n"
      "}\n\n"
      "}  // namespace amber::graph\n";
  return out;
}

}  // namespace amber::fontgen
