#pragma once
// What a front-end may ask of the run it shows, as a media player's controls
// do: pause, seek, jump between the program's steps, step one refresh. The
// session behind it owns the run; a front-end only asks, and shows the
// timeline it is given.
#include <string>
#include <vector>

#include "platform/machine/clock.h"

namespace amber::host {

// One step of the program on the timeline: where it begins in virtual time,
// and whether that is known from this run (or a seek's) or still the step
// table's typical length.
struct TimelineMark {
  int step = 0;  // 1-based
  std::string name;
  machine::Nanos at = 0;
  bool exact = false;
};

struct PlayerTimeline {
  machine::Nanos now = 0;     // virtual time on display
  machine::Nanos length = 0;  // where the run is expected to end
  int step = 0;               // the step playing (0 before the first)
  std::string stepName;
  bool paused = false;
  bool muted = false;
  // Space belongs to the PC now, not to the player: throughout the picture
  // show (a key typed there ends the show) and while the last screen waits
  // for a key.
  bool spaceGoesToPc = false;
  // Seeking and frame steps are off while files are being written: a file
  // of one straight run stays one.
  bool seekable = true;
  std::vector<TimelineMark> marks;
};

// Why a request was not carried out, in words for the overlay or the page
// ("" when it was).
using PlayerRefusal = std::string;

class PlayerControl {
 public:
  virtual ~PlayerControl() = default;

  virtual bool paused() const = 0;
  virtual void setPaused(bool paused) = 0;
  void togglePause() { setPaused(!paused()); }

  // Runs the same options afresh to virtual time `t` (clamped to the run's
  // stretch) and shows it from there, paused if the player was.
  virtual PlayerRefusal seekTo(machine::Nanos t) = 0;
  // Relative to the moment on display.
  virtual PlayerRefusal seekBy(machine::Nanos delta) = 0;
  // To the start of step `number` (1-based), or of the one before or after
  // the step playing (`delta` -1 or +1).
  virtual PlayerRefusal jumpToStep(int number) = 0;
  virtual PlayerRefusal jumpSteps(int delta) = 0;
  // While paused: one refresh forward (+1) or back (-1).
  virtual PlayerRefusal stepRefresh(int direction) = 0;

  virtual bool muted() const = 0;
  virtual void setMuted(bool muted) = 0;

  virtual PlayerTimeline timeline() const = 0;
};

}  // namespace amber::host
