#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/cost_model.h"
#include "platform/machine/frame.h"
#include "platform/machine/front_end.h"
#include "platform/machine/io_bus.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/opl_chip.h"
#include "platform/machine/trace.h"
#include "platform/machine/video_adapter.h"

namespace amber::machine {

struct MachineConfig {
  CostModel costs;
  OplChip::Core oplCore = OplChip::Core::Nuked;
  // Time of day at power-on, in seconds since midnight. Empty: the host's time.
  std::optional<double> timeOfDaySeconds;
  // A display is connected: without one the adapter detection finds nothing.
  bool displayPresent = true;
  // The graphics library's driver for the detected adapter is linked in.
  bool driverLinkedIn = true;
};

// Thrown out of whatever the program is doing when the host wants the run to
// end (window closed, display lost, SIGINT, SIGTERM); the runtime turns it into
// exit code 255.
struct TerminationRequest {};

// The emulated PC. One clock drives everything: every operation advances it by
// what it costs, and at the end of each refresh period the beam's picture goes
// to the front-end.
class Machine {
 public:
  explicit Machine(MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  const MachineConfig& config() const { return config_; }
  VirtualClock& clock() { return clock_; }
  Nanos now() const { return clock_.now(); }
  CostModel& costs() { return config_.costs; }
  VideoAdapter& video() { return video_; }
  KeyboardBuffer& keyboard() { return keyboard_; }
  IoBus& io() { return io_; }
  OplChip& fm() { return *fm_; }
  Trace& trace() { return trace_; }

  void setFrontEnd(FrontEnd* frontEnd);
  FrontEnd* frontEnd() const { return frontEnd_; }

  // Lets time pass. Crossing the end of a refresh period hands over its frame.
  void advance(Nanos ns) {
    const Nanos target = clock_.now() + (ns > 0 ? ns : 0);
    if (target >= nextRefresh_)
      advanceAcrossRefreshes(target);
    else
      clock_.advanceTo(target);
  }
  // Lets time pass up to the moment t (nothing if it has passed).
  void advanceTo(Nanos t) { advance(t - clock_.now()); }
  // Drawing work, scaled by the speed setting.
  void draw(Nanos cost) { advance(config_.costs.drawing(cost)); }
  // Waits until the end of the refresh period: the picture has been handed
  // over and the beam is in the blanking, on its way back to the top.
  void waitForRetrace();
  // A BIOS video mode set: the adapter clears the mode's memory (not when the
  // number carries kModeKeepMemory, the no-clear bit) and loads its default
  // DAC; a refresh period of the new mode starts at once (the frame the beam
  // was drawing in the old mode is never shown).
  void setVideoMode(int biosMode);
  // When the current refresh period ends and its frame is handed over.
  Nanos nextRefreshTime() const { return nextRefresh_; }
  // When the first refresh after power-on is handed over: before it, nothing
  // has been on display.
  static Nanos FirstRefreshTime();
  std::uint64_t refreshCount() const { return refreshCount_; }
  // How long the beam takes for one scan line of the current mode.
  Nanos scanLineNanos() const { return video_.beam().timing().lineNanos(); }

  // Records an event stamped with the current virtual time.
  void traceEvent(std::string_view ev, std::initializer_list<TraceField> fields = {}) {
    if (trace_.enabled()) trace_.event(clock_.now(), ev, fields);
  }

  // The clock of the real-time-clock chip: seconds since midnight, now.
  double timeOfDaySeconds() const;

  // The break key (Ctrl-Break / Ctrl-C) was pressed; the runtime notices it at
  // its next console write or key read.
  void requestBreak() { breakPending_ = true; }
  bool breakPending() const { return breakPending_; }
  bool takeBreak() {
    const bool b = breakPending_;
    breakPending_ = false;
    return b;
  }
  // The one stop request: the host wants the run over (a signal, the window
  // closed, the display lost). The next refresh boundary throws
  // TerminationRequest. Safe to call from a signal handler.
  void requestTermination() noexcept { terminationRequested_.store(true, std::memory_order_relaxed); }
  bool terminationRequested() const noexcept { return terminationRequested_.load(std::memory_order_relaxed); }
  // The host gives this run up for another (a seek, a replay): the next
  // refresh boundary throws TerminationRequest as for a stop, but the run's
  // end is seen by nobody (the runtime detaches the front-end before the exit
  // path runs) and the process goes on.
  void requestAbandon() noexcept { abandonRequested_.store(true, std::memory_order_relaxed); }
  bool abandonRequested() const noexcept { return abandonRequested_.load(std::memory_order_relaxed); }
  // Either of the two: this run is to end now.
  bool endRequested() const noexcept { return terminationRequested() || abandonRequested(); }
  // Once the exit path runs, time may pass without throwing again.
  void beginShutdown() { shuttingDown_ = true; }
  bool shuttingDown() const { return shuttingDown_; }

  // The host holds virtual time still (the player paused) or lets it run on
  // again; whatever runs beside the machine in real time (a program of
  // someone else's that the demo started) is told, to stand still too.
  using PauseObserver = std::function<void(bool paused)>;
  void setPauseObserver(PauseObserver observer) { pauseObserver_ = std::move(observer); }
  void notePaused(bool paused) {
    if (pauseObserver_) pauseObserver_(paused);
  }

  // While not presenting (before the first step of a --from run), nothing is
  // shown, sounded, traced or paced, but the machine runs as usual.
  void setPresenting(bool presenting);
  bool presenting() const { return presenting_; }
  // When showing last began (0 for a run shown from its start).
  Nanos presentingSince() const { return presentingSince_; }

 private:
  void advanceAcrossRefreshes(Nanos target);
  void refresh(Nanos at);
  // A refresh period begins at `at`; its frame is scanned if it will be wanted.
  void startPeriod(Nanos at);
  bool frameWanted(Nanos t) const { return presenting_ && frontEnd_ != nullptr && frontEnd_->wantsFrame(t); }

  MachineConfig config_;
  VirtualClock clock_;
  VideoAdapter video_;
  KeyboardBuffer keyboard_;
  IoBus io_;
  std::unique_ptr<OplChip> fm_;
  Trace trace_;
  FrontEnd* frontEnd_ = nullptr;
  Frame frame_;
  std::vector<std::int16_t> audio_;
  Nanos refreshPeriod_ = 0;
  Nanos nextRefresh_ = 0;
  std::uint64_t refreshCount_ = 0;
  double timeOfDayAtPowerOn_ = 0;
  bool breakPending_ = false;
  std::atomic<bool> terminationRequested_{false};
  std::atomic<bool> abandonRequested_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "the stop request is set from signal handlers");
  PauseObserver pauseObserver_;
  bool shuttingDown_ = false;
  bool presenting_ = true;
  Nanos presentingSince_ = 0;
};

}  // namespace amber::machine
