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
// once a refresh, and none while nobody watches the refresh.
class Beam {
 public:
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
  // The row the beam draws next (rows() once it has drawn them all).
  int nextRow() const { return nextRow_; }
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
  bool watched_ = false;
  int nextRow_ = 0;
  Nanos nextRowAt_ = kNever;
};

}  // namespace amber::machine
