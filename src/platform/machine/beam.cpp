#include "platform/machine/beam.h"

#include "platform/machine/video_adapter.h"

namespace amber::machine {

void Beam::startPeriod(const ScanTiming& timing, std::uint64_t number, bool watched) {
  timing_ = timing;
  const ModeInfo& mode = source_.mode();
  if (frame_.width != mode.width || frame_.height != mode.height) rowsGeneration_ = 0;
  frame_.width = mode.width;
  frame_.height = mode.height;
  frame_.biosMode = mode.biosMode;
  frame_.refreshHz = mode.refreshHz;
  frame_.time = timing.end();
  frame_.number = number;
  frame_.dacChanges.clear();
  nextRow_ = 0;
  watched_ = false;
  nextRowAt_ = kNever;
  if (watched) setWatched(true, timing.start());
}

void Beam::setWatched(bool watched, Nanos now) {
  if (watched == watched_) return;
  watched_ = watched;
  if (!watched) {
    nextRowAt_ = kNever;
    return;
  }
  frame_.pixels.resize(static_cast<std::size_t>(frame_.width) * static_cast<std::size_t>(frame_.height));
  nextRowAt_ = nextRow_ < timing_.rows() ? timing_.rowMoment(nextRow_) : kNever;
  catchUp(now);
}

void Beam::scanUntil(Nanos now) {
  int end = nextRow_;
  while (end < timing_.rows() && timing_.rowMoment(end) < now) ++end;
  copyRows(end);
}

void Beam::copyRows(int end) {
  if (end <= nextRow_) return;
  const std::uint64_t generation = source_.generation();
  // The colours of the first row are those the DAC holds when the beam
  // reaches it; later writes become changes within the frame.
  if (nextRow_ == 0) {
    frame_.palette = source_.dac();
    periodGeneration_ = generation;
    periodPhase_ = source_.blinkPhase(frame_.number);
    torn_ = false;
  } else if (generation != periodGeneration_) {
    torn_ = true;
  }
  // Rows of memory as the frame already holds them need no copy; when only
  // the blink phase moved on, only the rows it shows on.
  const bool sameMemory = rowsGeneration_ != 0 && generation == rowsGeneration_ && !torn_;
  if (!sameMemory || periodPhase_ != rowsPhase_) {
    const auto width = static_cast<std::size_t>(frame_.width);
    for (int row = nextRow_; row < end; ++row)
      if (!sameMemory || source_.lineShowsBlinkPhase(row))
        source_.scanRow(row, frame_.number, frame_.pixels.data() + static_cast<std::size_t>(row) * width);
  }
  nextRow_ = end;
  nextRowAt_ = nextRow_ < timing_.rows() ? timing_.rowMoment(nextRow_) : kNever;
}

void Beam::dacWritten(std::uint8_t index, Rgb6 colour) {
  // Before the first row the new colour is simply the frame's own; after the
  // last it belongs to the next frame.
  if (!watched_ || nextRow_ == 0 || nextRow_ >= timing_.rows()) return;
  frame_.dacChanges.push_back({nextRow_, index, colour});
}

const Frame& Beam::handOver() {
  copyRows(timing_.rows());
  if (torn_) {
    frame_.generation = TornGeneration(++tornFrames_);
    rowsGeneration_ = 0;
  } else {
    frame_.generation = GenerationOf(periodGeneration_, periodPhase_);
    rowsGeneration_ = periodGeneration_;
    rowsPhase_ = periodPhase_;
  }
  return frame_;
}

}  // namespace amber::machine
