#include "platform/host/outputs/recording_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/video_mode.h"

namespace amber::host {
namespace {

constexpr int kChromaWidth = RecordingPicture::kWidth / 2;
constexpr int kChromaHeight = RecordingPicture::kHeight / 2;
constexpr std::size_t kChromaBytes = static_cast<std::size_t>(kChromaWidth) * kChromaHeight;

std::uint8_t* Cb(std::vector<std::uint8_t>& planes) { return planes.data() + RecordingPicture::kLumaBytes; }
std::uint8_t* Cr(std::vector<std::uint8_t>& planes) { return Cb(planes) + kChromaBytes; }

// Frame row y (width bytes): in the frame itself, or copied into `spare`
// where a frame shorter than its size runs out of pixels, which read as
// colour 0.
const std::uint8_t* SourceRow(const machine::Frame& frame, int y, std::vector<std::uint8_t>& spare) {
  const auto width = static_cast<std::size_t>(frame.width);
  const std::size_t from = static_cast<std::size_t>(y) * width;
  if (from + width <= frame.pixels.size()) return frame.pixels.data() + from;
  spare.assign(width, 0);
  if (from < frame.pixels.size()) std::memcpy(spare.data(), frame.pixels.data() + from, frame.pixels.size() - from);
  return spare.data();
}

// Each source pixel `Repeat` output columns wide (and half as many colour
// samples), for the modes whose width divides the picture's.
template <int Repeat>
void RepeatedLuma(const std::uint8_t* src, int width, const YCbCrTable& colours, std::uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t v = colours[src[x]].y;
    for (int k = 0; k < Repeat; ++k) out[x * Repeat + k] = v;
  }
}

template <int Repeat>
void RepeatedChroma(const std::uint8_t* src, int width, const YCbCrTable& colours, std::uint8_t* cb, std::uint8_t* cr) {
  constexpr int kHalf = Repeat / 2;
  for (int x = 0; x < width; ++x) {
    const YCbCr c = colours[src[x]];
    for (int k = 0; k < kHalf; ++k) {
      cb[x * kHalf + k] = c.cb;
      cr[x * kHalf + k] = c.cr;
    }
  }
}

}  // namespace

RecordingPicture::RecordingPicture() : planes_(kBytes) {
  const YCbCr black = Bt709Limited(0, 0, 0);
  std::memset(planes_.data(), black.y, kLumaBytes);
  std::memset(Cb(planes_), black.cb, kChromaBytes);
  std::memset(Cr(planes_), black.cr, kChromaBytes);
}

void RecordingPicture::layOut(const machine::Frame& frame) {
  width_ = frame.width;
  height_ = frame.height;
  biosMode_ = frame.biosMode;
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
  scratchCb_.assign(kChromaWidth, 0);
  scratchCr_.assign(kChromaWidth, 0);

  sourceColumn_.resize(kWidth);
  for (int x = 0; x < kWidth; ++x) sourceColumn_[x] = static_cast<int>(static_cast<std::int64_t>(x) * width_ / kWidth);
  const int repeat = width_ > 0 ? kWidth / width_ : 0;
  repeat_ = (repeat == 2 || repeat == 4) && repeat * width_ == kWidth ? repeat : 0;

  // Rows are laid out in bands that each start on an even output row: one
  // source row a band in graphics modes, one cell row in text mode. Band b
  // takes the chroma rows from ceil(b * 480 / bands); inside a band, its
  // rows share its output rows nearest-neighbour.
  const bool text = !machine::ModeInfoFor(biosMode_).graphics;
  const int bandRows = text && height_ % machine::kCellHeight == 0 ? machine::kCellHeight : 1;
  const int bands = std::max(1, height_ / bandRows);
  auto bandStart = [&](int band) { return 2 * ((band * kChromaHeight + bands - 1) / bands); };
  sourceRow_.resize(kHeight);
  for (int r = 0; r < kHeight; ++r) {
    const int band = (r / 2) * bands / kChromaHeight;
    const int start = bandStart(band);
    const int rows = bandStart(band + 1) - start;
    sourceRow_[r] = std::min(height_ - 1, band * bandRows + (r - start) * bandRows / rows);
  }
}

void RecordingPicture::takeColours(const machine::Frame& frame) {
  palette_ = frame.palette;
  dacChanges_ = frame.dacChanges;
  tables_.clear();
  rowTable_.assign(static_cast<std::size_t>(height_), 0);
  machine::RowColours rows(frame);
  for (int y = 0; y < height_; ++y) {
    // A frame has few stretches; past 256 (a change on every row of a tall
    // mode) the last one goes on.
    if (rows.moveTo(y) && tables_.size() < 256) tables_.push_back(converter_.table(rows.colours()));
    rowTable_[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(tables_.size() - 1);
  }
}

void RecordingPicture::lumaRow(int sourceRow, std::uint8_t* out) const {
  const YCbCrTable& colours = coloursOf(sourceRow);
  const std::uint8_t* src = pixels_.data() + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(width_);
  if (repeat_ == 2) return RepeatedLuma<2>(src, width_, colours, out);
  if (repeat_ == 4) return RepeatedLuma<4>(src, width_, colours, out);
  for (int x = 0; x < kWidth; ++x) out[x] = colours[src[sourceColumn_[x]]].y;
}

void RecordingPicture::chromaRow(int sourceRow, std::uint8_t* cb, std::uint8_t* cr) const {
  const YCbCrTable& colours = coloursOf(sourceRow);
  const std::uint8_t* src = pixels_.data() + static_cast<std::size_t>(sourceRow) * static_cast<std::size_t>(width_);
  if (repeat_ == 2) return RepeatedChroma<2>(src, width_, colours, cb, cr);
  if (repeat_ == 4) return RepeatedChroma<4>(src, width_, colours, cb, cr);
  // Each colour sample covers two output columns, which may show two source
  // pixels: it takes the mean of both.
  for (int x = 0; x < kChromaWidth; ++x) {
    const YCbCr a = colours[src[sourceColumn_[2 * x]]];
    const YCbCr b = colours[src[sourceColumn_[2 * x + 1]]];
    cb[x] = static_cast<std::uint8_t>((a.cb + b.cb + 1) / 2);
    cr[x] = static_cast<std::uint8_t>((a.cr + b.cr + 1) / 2);
  }
}

void RecordingPicture::redraw(const std::vector<std::uint8_t>& dirtyRows) {
  std::uint8_t* luma = planes_.data();
  for (int r = 0; r < kHeight; ++r) {
    const int y = sourceRow_[r];
    if (!dirtyRows[static_cast<std::size_t>(y)]) continue;
    std::uint8_t* out = luma + static_cast<std::size_t>(r) * kWidth;
    if (r > 0 && sourceRow_[r - 1] == y) {
      std::memcpy(out, out - kWidth, kWidth);
    } else {
      lumaRow(y, out);
    }
  }
  std::uint8_t* cbPlane = Cb(planes_);
  std::uint8_t* crPlane = Cr(planes_);
  for (int c = 0; c < kChromaHeight; ++c) {
    const int top = sourceRow_[2 * c];
    const int bottom = sourceRow_[2 * c + 1];
    if (!dirtyRows[static_cast<std::size_t>(top)] && !dirtyRows[static_cast<std::size_t>(bottom)]) continue;
    std::uint8_t* cb = cbPlane + static_cast<std::size_t>(c) * kChromaWidth;
    std::uint8_t* cr = crPlane + static_cast<std::size_t>(c) * kChromaWidth;
    if (c > 0 && sourceRow_[2 * c - 2] == top && sourceRow_[2 * c - 1] == bottom) {
      std::memcpy(cb, cb - kChromaWidth, kChromaWidth);
      std::memcpy(cr, cr - kChromaWidth, kChromaWidth);
      continue;
    }
    chromaRow(top, cb, cr);
    if (bottom == top) continue;
    // Two glyph lines of a text cell share this row of colour samples.
    chromaRow(bottom, scratchCb_.data(), scratchCr_.data());
    for (int x = 0; x < kChromaWidth; ++x) {
      cb[x] = static_cast<std::uint8_t>((cb[x] + scratchCb_[static_cast<std::size_t>(x)] + 1) / 2);
      cr[x] = static_cast<std::uint8_t>((cr[x] + scratchCr_[static_cast<std::size_t>(x)] + 1) / 2);
    }
  }
}

RecordingPicture::Change RecordingPicture::show(const machine::Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0) return Change::None;
  const auto width = static_cast<std::size_t>(frame.width);
  const bool newMode =
      !shownAny_ || frame.width != width_ || frame.height != height_ || frame.biosMode != biosMode_;
  // The machine says when a refresh shows what the one before showed.
  if (!newMode && frame.generation != 0 && frame.generation == generation_) return Change::None;
  generation_ = frame.generation;
  if (newMode) layOut(frame);
  const bool newColours = newMode || frame.palette != palette_ || frame.dacChanges != dacChanges_;
  std::vector<std::uint8_t> dirty(static_cast<std::size_t>(height_), newColours ? 1 : 0);
  bool anyRow = false;
  std::vector<std::uint8_t> spare;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = SourceRow(frame, y, spare);
    std::uint8_t* kept = pixels_.data() + static_cast<std::size_t>(y) * width;
    if (!newMode && std::memcmp(kept, row, width) == 0) continue;
    std::memcpy(kept, row, width);
    dirty[static_cast<std::size_t>(y)] = 1;
    anyRow = true;
  }
  if (!newColours && !anyRow) return Change::None;
  if (newColours) takeColours(frame);
  redraw(dirty);
  shownAny_ = true;
  if (newMode) return Change::NewScene;
  const std::uint8_t first = pixels_.front();
  const bool oneColour = std::all_of(pixels_.begin(), pixels_.end(), [first](std::uint8_t p) { return p == first; });
  return oneColour ? Change::NewScene : Change::Drawn;
}

}  // namespace amber::host
