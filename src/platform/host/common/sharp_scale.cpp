#include "platform/host/common/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace amber::host {
namespace {

// Weights below half a 256th are rounding noise of the arithmetic, not a
// neighbour's share.
constexpr double kNegligible = 1.0 / 512.0;

int FitCentred(int outer, int inner) { return (outer - inner) / 2; }

// The total of `count` pixels times their weights, lane by lane (see MixPixels).
std::uint32_t Weighted(const std::uint32_t* row, const ScaleAxis& axis, int out) {
  std::uint32_t rb = 0x00800080u, g = 0x00008000u;
  for (int k = 0, n = axis.taps(out); k < n; ++k) {
    const std::uint32_t p = row[axis.tapSource(out, k)];
    const auto w = static_cast<std::uint32_t>(axis.tapWeight(out, k));
    rb += (p & 0x00FF00FFu) * w;
    g += (p & 0x0000FF00u) * w;
  }
  return ((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u);
}

// The loops that mix pixels byte by byte are also compiled for the wider
// vector instructions of processors that have them, picked when the program
// is loaded.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__) && !defined(__EMSCRIPTEN__)
#define AMBER_WIDER_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define AMBER_WIDER_VECTORS
#endif

// Two rows mixed byte by byte, a's weight in 256ths: plain byte arithmetic
// that the compiler turns into vector instructions.
AMBER_WIDER_VECTORS void MixRows(const std::uint32_t* a, const std::uint32_t* b, unsigned weightA, int count, std::uint32_t* dst) {
  const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
  const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
  auto* out = reinterpret_cast<std::uint8_t*>(dst);
  const auto wa = static_cast<std::uint16_t>(weightA);
  const auto wb = static_cast<std::uint16_t>(256 - weightA);
  const auto n = static_cast<std::size_t>(count) * 4;
  // In 16 bits: 255 * 256 + 128 still fits.
  for (std::size_t i = 0; i < n; ++i) {
    const auto sum = static_cast<std::uint16_t>(pa[i] * wa + pb[i] * wb + 128);
    out[i] = static_cast<std::uint8_t>(sum >> 8);
  }
}

// Bytes of two rows mixed, each pair with its own weight for the first in
// 256ths: n bytes of pa and pb with weights w into out.
AMBER_WIDER_VECTORS void MixBytes(const std::uint8_t* pa, const std::uint8_t* pb, const std::uint16_t* w, std::size_t n,
                                  std::uint8_t* out) {
  // In 16 bits: 255 * 256 + 128 still fits.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t wa = w[i];
    const auto wb = static_cast<std::uint16_t>(256 - wa);
    const auto sum = static_cast<std::uint16_t>(pa[i] * wa + pb[i] * wb + 128);
    out[i] = static_cast<std::uint8_t>(sum >> 8);
  }
}

// Source pixels first..last each `R` output pixels wide.
template <int R>
void Repeat(const std::uint32_t* src, int first, int last, std::uint32_t* dst) {
  int s = first;
  for (; s <= last; ++s) {
    const std::uint32_t v = src[s];
    for (int k = 0; k < R; ++k) dst[s * R + k] = v;
  }
}

}  // namespace

void ScaleAxis::addOutput(const int* sources, const double* weights, int count) {
  // To 256ths, the largest share taking what rounding leaves over so that a
  // flat colour stays exactly that colour.
  int kept[8], value[8];
  int n = 0, total = 0, largest = 0;
  for (int k = 0; k < count && n < 8; ++k) {
    if (weights[k] < kNegligible) continue;
    kept[n] = sources[k];
    value[n] = static_cast<int>(std::lround(weights[k] * 256.0));
    total += value[n];
    if (value[n] > value[largest]) largest = n;
    ++n;
  }
  if (n == 0) {  // cannot happen with weights that sum to one; keep the first
    kept[0] = sources[0];
    value[0] = 256;
    n = 1;
    total = 256;
  }
  value[largest] += 256 - total;
  for (int k = 0; k < n; ++k) {
    if (value[k] <= 0) continue;
    tapSource_.push_back(kept[k]);
    tapWeight_.push_back(static_cast<std::uint16_t>(value[k]));
  }
  offset_.push_back(static_cast<int>(tapSource_.size()));
  ++output_;
}

void ScaleAxis::finish() {
  reachFirst_.assign(static_cast<std::size_t>(source_), output_);
  reachLast_.assign(static_cast<std::size_t>(source_), -1);
  for (int x = 0; x < output_; ++x)
    for (int k = 0; k < taps(x); ++k) {
      const auto s = static_cast<std::size_t>(tapSource(x, k));
      reachFirst_[s] = std::min(reachFirst_[s], x);
      reachLast_[s] = std::max(reachLast_[s], x);
    }
  // Every source pixel is shown somewhere; should rounding have left one
  // out, it counts as reaching where the one before it ends.
  for (int s = 0; s < source_ && output_ > 0; ++s) {
    const auto i = static_cast<std::size_t>(s);
    if (reachLast_[i] >= 0) continue;
    reachFirst_[i] = reachLast_[i] = s > 0 ? reachLast_[i - 1] : 0;
  }
  pairFirst_.clear();
  pairSecond_.clear();
  pairWeights_.clear();
  for (int x = 0; x < output_; ++x) {
    const int n = taps(x);
    if (n > 2 || (n == 2 && tapSource(x, 1) != tapSource(x, 0) + 1)) {
      pairFirst_.clear();
      pairSecond_.clear();
      pairWeights_.clear();
      break;
    }
    pairFirst_.push_back(tapSource(x, 0));
    pairSecond_.push_back(tapSource(x, n - 1));
    pairWeights_.insert(pairWeights_.end(), 4, static_cast<std::uint16_t>(n == 2 ? tapWeight(x, 0) : 256));
  }
  repeat_ = 0;
  if (source_ > 0 && output_ % source_ == 0) {
    const int r = output_ / source_;
    bool plain = true;
    for (int x = 0; x < output_ && plain; ++x) plain = taps(x) == 1 && tapSource(x, 0) == x / r;
    if (plain) repeat_ = r;
  }
}

ScaleAxis ScaleAxis::Sharp(int source, int output) {
  ScaleAxis axis;
  axis.source_ = std::max(source, 0);
  if (source <= 0 || output <= 0) {
    axis.finish();
    return axis;
  }
  if (output >= source) {
    // Texels of the whole-multiple picture are 1/n source pixels; an output
    // pixel's centre falls between two of them and mixes them linearly.
    const int n = output / source;
    const int texels = n * source;
    for (int x = 0; x < output; ++x) {
      double t = static_cast<double>(2 * x + 1) * texels / (2.0 * output) - 0.5;
      t = std::clamp(t, 0.0, static_cast<double>(texels - 1));
      const int i0 = std::min(static_cast<int>(std::floor(t)), texels - 1);
      const int i1 = std::min(i0 + 1, texels - 1);
      const double f = t - i0;
      const int sources[2] = {i0 / n, i1 / n};
      if (sources[0] == sources[1]) {
        const double whole[1] = {1.0};
        axis.addOutput(sources, whole, 1);
      } else {
        const double weights[2] = {1.0 - f, f};
        axis.addOutput(sources, weights, 2);
      }
    }
  } else {
    // Output pixel x covers source [x * source / output, (x + 1) * source /
    // output): counted in 1/output of a source pixel, all in whole numbers.
    for (int x = 0; x < output; ++x) {
      const std::int64_t lo = static_cast<std::int64_t>(x) * source;
      const std::int64_t hi = lo + source;
      int sources[8];
      double weights[8];
      int count = 0;
      for (std::int64_t s = lo / output; s * output < hi && count < 8; ++s) {
        const std::int64_t overlap = std::min(hi, (s + 1) * output) - std::max(lo, s * output);
        sources[count] = static_cast<int>(s);
        weights[count] = static_cast<double>(overlap) / source;
        ++count;
      }
      axis.addOutput(sources, weights, count);
    }
  }
  axis.finish();
  return axis;
}

ScaleAxis ScaleAxis::Whole(int source, int multiple) {
  ScaleAxis axis;
  axis.source_ = std::max(source, 0);
  const double whole[1] = {1.0};
  for (int x = 0; x < axis.source_ * multiple; ++x) {
    const int s = x / multiple;
    axis.addOutput(&s, whole, 1);
  }
  axis.finish();
  return axis;
}

ScaledRect PicturePlace(int outputWidth, int outputHeight, int modeWidth, int modeHeight, bool wholeMultiples) {
  if (outputWidth <= 0 || outputHeight <= 0 || modeWidth <= 0 || modeHeight <= 0) return {};
  // The largest 4:3 rectangle that fits.
  int w = outputWidth, h = outputWidth * 3 / 4;
  if (h > outputHeight) {
    h = outputHeight;
    w = outputHeight * 4 / 3;
  }
  if (wholeMultiples) {
    // Each axis the largest whole multiple that fits, the box where none does.
    if (w >= modeWidth) w = w / modeWidth * modeWidth;
    if (h >= modeHeight) h = h / modeHeight * modeHeight;
  }
  return {FitCentred(outputWidth, w), FitCentred(outputHeight, h), w, h};
}

PictureLayout LayOutPicture(int outputWidth, int outputHeight, int modeWidth, int modeHeight, bool wholeMultiples) {
  PictureLayout layout;
  layout.rect = PicturePlace(outputWidth, outputHeight, modeWidth, modeHeight, wholeMultiples);
  const ScaledRect& r = layout.rect;
  if (r.width <= 0 || r.height <= 0) return layout;
  const bool wholeColumns = wholeMultiples && r.width >= modeWidth;
  const bool wholeRows = wholeMultiples && r.height >= modeHeight;
  layout.columns =
      wholeColumns ? ScaleAxis::Whole(modeWidth, r.width / modeWidth) : ScaleAxis::Sharp(modeWidth, r.width);
  layout.rows =
      wholeRows ? ScaleAxis::Whole(modeHeight, r.height / modeHeight) : ScaleAxis::Sharp(modeHeight, r.height);
  return layout;
}

void SharpScaler::layOut(const PictureLayout& layout) {
  layout_ = layout;
  canvas_.assign(static_cast<std::size_t>(layout_.columns.source()) * static_cast<std::size_t>(layout_.rows.source()),
                 0);
  // Rows repeated across are made from the canvas itself.
  const std::size_t wideRows = layout_.columns.repeat() > 0 ? 0 : static_cast<std::size_t>(layout_.rows.source());
  wide_.assign(static_cast<std::size_t>(width()) * wideRows, 0);
}

void SharpScaler::rowChanged(int y, int first, int last, int* outFirst, int* outLast) {
  const ScaleAxis& axis = layout_.columns;
  first = std::max(first, 0);
  last = std::min(last, axis.source() - 1);
  if (last < first || width() <= 0) {
    *outFirst = 0;
    *outLast = -1;
    return;
  }
  const std::uint32_t* src = canvasRow(y);
  std::uint32_t* wide = wide_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width());
  *outFirst = axis.reachFirst(first);
  *outLast = axis.reachLast(last);
  // Whole multiples across are repeated as the output rows are made, from
  // the canvas itself: mixing rows at the mode's width is cheaper.
  if (axis.repeat() > 0) return;
  if (!axis.pairFirst().empty()) {
    // Each output pixel's two source pixels gathered side by side, then mixed
    // byte by byte in one pass the compiler can do in vector instructions.
    const int count = *outLast - *outFirst + 1;
    firsts_.resize(static_cast<std::size_t>(count));
    seconds_.resize(static_cast<std::size_t>(count));
    const int* a = axis.pairFirst().data() + *outFirst;
    const int* b = axis.pairSecond().data() + *outFirst;
    for (int i = 0; i < count; ++i) {
      firsts_[static_cast<std::size_t>(i)] = src[a[i]];
      seconds_[static_cast<std::size_t>(i)] = src[b[i]];
    }
    const auto* pa = reinterpret_cast<const std::uint8_t*>(firsts_.data());
    const auto* pb = reinterpret_cast<const std::uint8_t*>(seconds_.data());
    const std::uint16_t* w = axis.pairWeights().data() + static_cast<std::ptrdiff_t>(*outFirst) * 4;
    MixBytes(pa, pb, w, static_cast<std::size_t>(count) * 4, reinterpret_cast<std::uint8_t*>(wide + *outFirst));
    return;
  }
  for (int x = *outFirst; x <= *outLast; ++x) {
    switch (axis.taps(x)) {
      case 1:
        wide[x] = src[axis.tapSource(x, 0)];
        break;
      case 2:
        wide[x] = MixPixels(src[axis.tapSource(x, 0)], src[axis.tapSource(x, 1)],
                            static_cast<unsigned>(axis.tapWeight(x, 0)));
        break;
      default:
        wide[x] = Weighted(src, axis, x);
    }
  }
}

void SharpScaler::repeatRow(const std::uint32_t* src, int first, int last, std::uint32_t* dst) const {
  const int r = layout_.columns.repeat();
  const int sf = first / r, sl = last / r;
  if (first % r == 0 && (last + 1) % r == 0) {
    switch (r) {
      case 1:
        std::memcpy(dst + first, src + first, static_cast<std::size_t>(last - first + 1) * 4);
        return;
      case 2:
        Repeat<2>(src, sf, sl, dst);
        return;
      case 3:
        Repeat<3>(src, sf, sl, dst);
        return;
      case 4:
        Repeat<4>(src, sf, sl, dst);
        return;
      default:
        break;
    }
  }
  for (int x = first; x <= last; ++x) dst[x] = src[x / r];
}

void SharpScaler::outputRow(int y, int first, int last, std::uint32_t* dst) {
  const ScaleAxis& axis = layout_.rows;
  if (last < first) return;
  if (layout_.columns.repeat() > 0) {
    // The source rows mixed at the mode's width, then repeated across.
    const int r = layout_.columns.repeat();
    const int sf = first / r, sl = last / r;
    const int taps = axis.taps(y);
    if (taps == 1) return repeatRow(canvasRow(axis.tapSource(y, 0)), first, last, dst);
    mixed_.resize(static_cast<std::size_t>(sourceWidth()));
    std::uint32_t* row = mixed_.data();
    if (taps == 2) {
      MixRows(canvasRow(axis.tapSource(y, 0)) + sf, canvasRow(axis.tapSource(y, 1)) + sf,
              static_cast<unsigned>(axis.tapWeight(y, 0)), sl - sf + 1, row + sf);
    } else {
      for (int x = sf; x <= sl; ++x) {
        std::uint32_t rb = 0x00800080u, g = 0x00008000u;
        for (int k = 0; k < taps; ++k) {
          const std::uint32_t p = canvasRow(axis.tapSource(y, k))[x];
          const auto w = static_cast<std::uint32_t>(axis.tapWeight(y, k));
          rb += (p & 0x00FF00FFu) * w;
          g += (p & 0x0000FF00u) * w;
        }
        row[x] = ((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u);
      }
    }
    return repeatRow(row, first, last, dst);
  }
  const int count = last - first + 1;
  const int taps = axis.taps(y);
  if (taps == 1) {
    std::memcpy(dst + first, wideRow(axis.tapSource(y, 0)) + first, static_cast<std::size_t>(count) * 4);
  } else if (taps == 2) {
    MixRows(wideRow(axis.tapSource(y, 0)) + first, wideRow(axis.tapSource(y, 1)) + first,
            static_cast<unsigned>(axis.tapWeight(y, 0)), count, dst + first);
  } else {
    for (int x = first; x <= last; ++x) {
      std::uint32_t rb = 0x00800080u, g = 0x00008000u;
      for (int k = 0; k < taps; ++k) {
        const std::uint32_t p = wideRow(axis.tapSource(y, k))[x];
        const auto w = static_cast<std::uint32_t>(axis.tapWeight(y, k));
        rb += (p & 0x00FF00FFu) * w;
        g += (p & 0x0000FF00u) * w;
      }
      dst[x] = ((rb >> 8) & 0x00FF00FFu) | ((g >> 8) & 0x0000FF00u);
    }
  }
}

}  // namespace amber::host
