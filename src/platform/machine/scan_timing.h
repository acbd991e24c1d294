#pragma once
#include "platform/machine/clock.h"
#include "platform/machine/video_mode.h"

namespace amber::machine {

// When the beam draws each row of the picture within one refresh period. A
// period opens with the mode's blanked lines (the retrace among them), then
// come its visible lines; the picture is complete at the end of the last
// visible line, which is the end of the period. A scan line lasts the period
// over the mode's lines, and line k starts k of them after the period's
// start, rounded to the nearest nanosecond. A row of the picture is drawn at
// the first of its scan lines.
class ScanTiming {
 public:
  ScanTiming() = default;
  ScanTiming(const ModeInfo& mode, Nanos start, Nanos period)
      : start_(start),
        period_(period),
        totalLines_(mode.totalLines),
        firstVisible_(mode.totalLines - mode.visibleLines),
        linesPerRow_(mode.linesPerRow),
        rows_(mode.visibleLines / mode.linesPerRow) {}

  Nanos start() const { return start_; }
  Nanos end() const { return start_ + period_; }
  int rows() const { return rows_; }

  // The moment scan line `line` starts (0 is the first blanked line).
  Nanos lineStart(int line) const {
    return start_ + (2 * static_cast<Nanos>(line) * period_ + totalLines_) / (2 * static_cast<Nanos>(totalLines_));
  }
  Nanos rowMoment(int row) const { return lineStart(firstVisible_ + row * linesPerRow_); }
  // How long one scan line lasts, to the nearest nanosecond.
  Nanos lineNanos() const { return (period_ + totalLines_ / 2) / totalLines_; }

 private:
  Nanos start_ = 0;
  Nanos period_ = 1;
  int totalLines_ = 1;
  int firstVisible_ = 0;
  int linesPerRow_ = 1;
  int rows_ = 0;
};

}  // namespace amber::machine
