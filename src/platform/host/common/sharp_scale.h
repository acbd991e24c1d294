#pragma once
// Sharp scaling of the emulated picture to the size it is shown at.
//
// Each axis is first scaled by the largest whole number n that fits
// (n = max(1, floor(output / source)), nearest neighbour), and that picture
// is stretched the rest of the way with linear filtering: within a source
// pixel the colour stays flat, and only the output pixel or two where one
// source pixel meets the next mix the two. Where the output is smaller than
// the source (the 720-pixel text screen in a 640-pixel box) each output pixel
// is the average of the source area it covers. Either way no source column or
// row is lost, and edges stay as crisp as the size allows.
#include <cstdint>
#include <vector>

namespace amber::host {

// How one axis of the picture maps onto the output: for each output pixel,
// the source pixels it shows and their weights (in 256ths, summing to 256).
class ScaleAxis {
 public:
  ScaleAxis() = default;
  // Sharp scaling of `source` pixels to `output` pixels.
  static ScaleAxis Sharp(int source, int output);
  // Every source pixel `multiple` output pixels wide, nearest neighbour.
  static ScaleAxis Whole(int source, int multiple);

  int source() const { return source_; }
  int output() const { return output_; }
  int taps(int out) const {
    return offset_[static_cast<std::size_t>(out) + 1] - offset_[static_cast<std::size_t>(out)];
  }
  int tapSource(int out, int k) const {
    return tapSource_[static_cast<std::size_t>(offset_[static_cast<std::size_t>(out)] + k)];
  }
  int tapWeight(int out, int k) const {
    return tapWeight_[static_cast<std::size_t>(offset_[static_cast<std::size_t>(out)] + k)];
  }
  // The output pixels that show something of source pixels first..last.
  int reachFirst(int first) const { return reachFirst_[static_cast<std::size_t>(first)]; }
  int reachLast(int last) const { return reachLast_[static_cast<std::size_t>(last)]; }
  // Output pixels per source pixel when every output pixel shows exactly one
  // source pixel, output pixel x showing x / repeat; else 0.
  int repeat() const { return repeat_; }

  // Where no output pixel mixes more than two neighbouring source pixels
  // (any enlargement, and shrinking by less than half), the axis as pairs:
  // output pixel x is pairFirst()[x] and pairSecond()[x] (the same pixel, or
  // the next) mixed with pairWeights()[4x .. 4x+3] in 256ths for the first,
  // one weight for each byte of a 0x00RRGGBB pixel. Empty otherwise.
  const std::vector<int>& pairFirst() const { return pairFirst_; }
  const std::vector<int>& pairSecond() const { return pairSecond_; }
  const std::vector<std::uint16_t>& pairWeights() const { return pairWeights_; }

 private:
  void addOutput(const int* sources, const double* weights, int count);
  void finish();

  int source_ = 0;
  int output_ = 0;
  int repeat_ = 0;
  std::vector<int> offset_{0};
  std::vector<int> tapSource_;
  std::vector<std::uint16_t> tapWeight_;
  std::vector<int> reachFirst_, reachLast_;
  std::vector<int> pairFirst_, pairSecond_;
  std::vector<std::uint16_t> pairWeights_;
};

struct ScaledRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where a picture of the mode's size goes in an output of the given size,
// and how each axis is scaled: 4:3 in the largest rectangle that fits,
// sharply scaled; or, with wholeMultiples, each axis the largest whole
// multiple of the mode that fits that rectangle (sharply scaled down where
// even one does not), centred, black around.
struct PictureLayout {
  ScaledRect rect;
  ScaleAxis columns;
  ScaleAxis rows;
};
PictureLayout LayOutPicture(int outputWidth, int outputHeight, int modeWidth, int modeHeight, bool wholeMultiples);
// The rectangle alone (cheap: no scaling worked out).
ScaledRect PicturePlace(int outputWidth, int outputHeight, int modeWidth, int modeHeight, bool wholeMultiples);

// The scaled picture, kept between frames so that only what changed is done
// again: the picture at the mode's own size (0x00RRGGBB), each source row
// scaled to the output's width, and from those any output row on demand.
class SharpScaler {
 public:
  void layOut(const PictureLayout& layout);
  const PictureLayout& layout() const { return layout_; }
  int width() const { return layout_.columns.output(); }
  int height() const { return layout_.rows.output(); }

  // The picture at the mode's own size, one row at a time, to be filled in
  // by the caller, then handed back through rowChanged.
  std::uint32_t* canvasRow(int y) {
    return canvas_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourceWidth());
  }
  // Scales source columns first..last of canvas row y again; returns the
  // output columns that changed with them in *outFirst..*outLast.
  void rowChanged(int y, int first, int last, int* outFirst, int* outLast);
  // Output row y, columns first..last, into dst[first..last] (0x00RRGGBB).
  void outputRow(int y, int first, int last, std::uint32_t* dst);
  // Output row y whole, where it is one source row scaled across and no more
  // (no rows mixed, no columns repeated): the scaler's own row, valid until
  // that source row changes. Null otherwise: ask outputRow.
  const std::uint32_t* plainRow(int y) const {
    if (layout_.columns.repeat() > 0 || layout_.rows.taps(y) != 1) return nullptr;
    return wideRow(layout_.rows.tapSource(y, 0));
  }

 private:
  int sourceWidth() const { return layout_.columns.source(); }
  const std::uint32_t* canvasRow(int y) const {
    return canvas_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourceWidth());
  }
  // A row at the mode's width, its pixels repeated across into dst[first..last].
  void repeatRow(const std::uint32_t* src, int first, int last, std::uint32_t* dst) const;
  const std::uint32_t* wideRow(int sourceRow) const {
    return wide_.data() + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(width());
  }

  PictureLayout layout_;
  std::vector<std::uint32_t> canvas_;
  std::vector<std::uint32_t> wide_;              // each source row at the output's width
  std::vector<std::uint32_t> firsts_, seconds_;  // a row's pairs of source pixels, gathered
  std::vector<std::uint32_t> mixed_;             // source rows mixed, before they are repeated across
};

// Pixels mixed in 256ths: the red and blue lanes, then the green lane, of a
// 0x00RRGGBB pixel each carry 16 bits of headroom.
inline std::uint32_t MixPixels(std::uint32_t a, std::uint32_t b, unsigned weightA) {
  const unsigned weightB = 256 - weightA;
  const std::uint32_t rb = (a & 0x00FF00FFu) * weightA + (b & 0x00FF00FFu) * weightB + 0x00800080u;
  const std::uint32_t g = (a & 0x0000FF00u) * weightA + (b & 0x0000FF00u) * weightB + 0x00008000u;
  return ((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u);
}

}  // namespace amber::host
