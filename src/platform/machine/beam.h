#pragma once
#include <cstdint>
#include <limits>

#include "platform/machine/clock.h"
#include "platform/machine/frame.h"
#include "platform/machine/palette.h"
#include "platform/machine/scan_timing.h"

namespace amber::machine {

class VideoAdapter;

// The CRT's beam scanning the adapter's memory out into the frame of one
// refresh. Each row of the frame shows memory as it stood when the beam drew
// that row: before every write to video memory, the text buffer or the DAC
// the adapter lets the beam catch up with the clock, and the beam copies the
// rows it has passed; at the handover it copies the rest. Each row is copied
// once a refresh, and none while nobody watches the refresh, nor while memory
// is as it was for the last frame: the frame still holds those rows.
//
// Each frame handed over carries a generation (Frame::generation): the
// adapter's count of changes and the text mode's blink phase when nothing
// changed while the beam drew it, so that the next frame drawn from the same
// memory has the same one; a frame torn by a change gets one of its own.
class Beam {
 public:
  // The generation of a frame drawn whole from memory of generation `memory`
  // in blink phase `phase` (two bits).
  static constexpr std::uint64_t GenerationOf(std::uint64_t memory, unsigned phase) { return (memory << 3) | phase; }
  // The generation of the n-th torn frame: bit 2, which GenerationOf never
  // sets, keeps it apart from every whole frame's.
  static constexpr std::uint64_t TornGeneration(std::uint64_t n) { return (n << 3) | 4; }

  explicit Beam(const VideoAdapter& source) : source_(source) {}
  Beam(const Beam&) = delete;
  Beam& operator=(const Beam&) = delete;

  // A refresh period begins; its frame will be handed over as refresh
  // `number`, and is scanned only when `watched`.
  void startPeriod(const ScanTiming& timing, std::uint64_t number, bool watched);
  const ScanTiming& timing() const { return timing_; }
  bool watched() const { return watched_; }
  // Starts or stops scanning part-way through the period; starting copies
  // the rows already passed as memory stands now, the best picture there is.
  void setWatched(bool watched, Nanos now);

  // Copies the rows drawn before `now`.
  void catchUp(Nanos now) {
    if (now > nextRowAt_) scanUntil(now);
  }
  // DAC register `index` takes `colour` now (after a catch-up): rows the beam
  // has not drawn yet show it.
  void dacWritten(std::uint8_t index, Rgb6 colour);

  // The end of the period: the remaining rows are copied and the frame is
  // complete. Only for a watched period.
  const Frame& handOver();

 private:
  static constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
  void scanUntil(Nanos now);
  void copyRows(int end);

  const VideoAdapter& source_;
  ScanTiming timing_;
  Frame frame_;
  // What all rows of frame_ show, when they show one state of memory (0: not so).
  std::uint64_t rowsGeneration_ = 0;
  unsigned rowsPhase_ = 0;
  // The memory this period's first row was drawn from; torn_ once it changed.
  std::uint64_t periodGeneration_ = 0;
  unsigned periodPhase_ = 0;
  bool torn_ = false;
  std::uint64_t tornFrames_ = 0;
  bool watched_ = false;
  int nextRow_ = 0;
  Nanos nextRowAt_ = kNever;
};

}  // namespace amber::machine
