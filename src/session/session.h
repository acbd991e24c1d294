#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/host/common/player_control.h"
#include "platform/host/common/run_outputs.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "session/options.h"

namespace amber::session {

// What a program hands its session: the front-ends it chose. The session
// owns everything else about the run.
struct Ports {
  // Where the run is seen and heard at the wall clock's pace, and where the
  // player's keys come from: a window or a page. Null for a headless run.
  machine::FrontEnd* display = nullptr;
  // Where typed keys come from when there is no display (standard input).
  machine::FrontEnd* keyboard = nullptr;
  // Opens the run's files; null where none can be written (a page).
  host::OutputMaker* outputs = nullptr;
  // A display is connected: without one the adapter detection finds nothing.
  bool displayPresent = true;
  // Whether the last screen waits for a key after its hold (a window or a
  // page: someone is there to press one).
  bool lastScreenWaitsForKey = false;
  // Set-up of each new PC before its program runs (the page installs its own
  // interpreter and viewer).
  std::function<void(EmulatedPc&)> preparePc;
  // Told of each run's machine as it starts and (null) as it ends: where
  // the program's own calls from outside (the page's) find the machine.
  std::function<void(machine::Machine*)> machineChanged;
};

// One owner of a run, from its options to its exit code: the machine's
// configuration, the stretch shown, the holds, the fan-out to the front-ends,
// the stop signals, the outputs and their conclusion. It is also the player:
// a seek, a jump to a step or a step back is a fresh run of the same options
// (a seeded run is deterministic), run free and unseen to the moment asked
// for and shown from there; pause holds virtual time still.
class Session final : public host::PlayerControl {
 public:
  Session(Options options, Ports ports);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Plays until the program's end (through every seek and jump asked for on
  // the way) and returns the exit code. Errors of the outputs are written to
  // standard error, each with the program's prefix.
  int run();

  // The time of day every run of this session starts at, as a seed.
  long long seed() const;
  // The program has come to its end (run() has returned or is about to).
  bool ended() const { return ended_; }

  // Gives the run in progress up with no other to follow: its way out runs
  // unseen, and run() returns (255).
  void abandon();

  // What the player may be asked.
  bool paused() const override { return paused_; }
  void setPaused(bool paused) override;
  host::PlayerRefusal seekTo(machine::Nanos t) override;
  host::PlayerRefusal seekBy(machine::Nanos delta) override;
  host::PlayerRefusal jumpToStep(int number) override;
  host::PlayerRefusal jumpSteps(int delta) override;
  host::PlayerRefusal stepRefresh(int direction) override;
  bool muted() const override { return muted_; }
  void setMuted(bool muted) override { muted_ = muted; }
  host::PlayerTimeline timeline() const override;

 private:
  class Watcher;
  // Where the next run is to be shown from.
  struct Target {
    std::optional<machine::Nanos> time;  // a moment: run free to it
    int step = 0;                         // else a step's start (0: the stretch's own start)
    bool pauseThere = false;
  };
  struct Outcome {
    int code = 0;
    bool abandoned = false;
  };

  Outcome runOnce(const Target& target, bool first);
  host::PlayerRefusal requestRun(Target target);
  machine::Nanos markTime(int step) const;
  machine::Nanos stretchStart() const;
  machine::Nanos expectedEnd() const;
  // How long the last screen stays after the program's end (0: not at all).
  machine::Nanos lastScreenHold() const;
  int firstStep() const;
  // Seeks are off while files are being written: a file holds one straight run.
  bool seekable() const { return !options_.outputs.writesFiles(); }
  int lastStep() const;

  Options options_;
  Ports ports_;
  machine::MachineConfig config_;
  std::unique_ptr<Watcher> watcher_;
  machine::Machine* machine_ = nullptr;
  runtime::Runtime* runtime_ = nullptr;
  std::optional<Target> pending_;  // the run asked for next
  Target current_;
  struct Mark {
    machine::Nanos at = 0;
    bool exact = false;
  };
  std::vector<Mark> marks_;  // by step number - 1
  std::optional<machine::Nanos> endedAt_;
  machine::Nanos shown_ = 0;  // the refresh on display
  bool paused_ = false;
  bool stepOnce_ = false;  // paused: let one refresh pass
  bool muted_ = false;
  bool ended_ = false;
};

}  // namespace amber::session
