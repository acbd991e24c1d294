#include "session/session.h"

#include <algorithm>

#include "driver/program_state.h"
#include "driver/run_demo.h"
#include "platform/host/common/front_end_fan_out.h"
#include "platform/host/common/say.h"
#include "platform/host/common/standard_output.h"
#include "platform/host/common/stop_signals.h"
#include "platform/runtime/program.h"
#include "session/time_of_day.h"

namespace amber::session {
namespace {

using host::Say;
using machine::Nanos;

constexpr Nanos kSecond = machine::kNanosPerSecond;
// A step's range start that no step has: the run is shown from a moment, not
// from the start of a step.
constexpr int kNoStep = 1 << 30;
// Page Up within this long of a step's start goes to the step before it, as a
// media player's "previous" does; later, to the start of the step playing.
constexpr Nanos kPreviousStepGrace = 2 * kSecond;
// A step shorter than this is a moment between two others (a mode set).
constexpr Nanos kMomentaryStep = 100 * machine::kNanosPerMilli;

// How far ahead of a seek's target its run starts to be watched: three of
// the longest refresh periods (59.94 Hz), and some.
constexpr Nanos kWatchAhead = 60 * machine::kNanosPerMilli;

constexpr const char* kSeekingOff = "Seeking is off while files are being written";

Nanos TypicalLength(int step) {
  const auto steps = DemoSteps();
  if (step < 1 || step > static_cast<int>(steps.size())) return 0;
  return static_cast<Nanos>(steps[static_cast<std::size_t>(step - 1)].typicalMs * 1e6);
}

}  // namespace

// The session's own place among the front-ends, first of them: it sees every
// refresh boundary of the run before the display does, which is where the
// run's showing begins after a seek, where the player pauses after a seek or
// a frame step, and where a stretch given as a time ends.
class Session::Watcher final : public machine::FrontEnd {
 public:
  explicit Watcher(Session& session) : session_(session) {}

  void reached(machine::Machine& m, Nanos t) override {
    Session& s = session_;
    if (!m.presenting() && s.current_.time && !m.endRequested()) {
      // Watched from a few refreshes ahead, the beam scans whole every frame
      // that may be on display at the target: the one of the last boundary
      // before it, whose period may have begun at a mode set of its own, or
      // the one before that when a mode set came after it (a mode set drops
      // the frame the beam was drawing and starts a new period at once).
      if (*s.current_.time - t < kWatchAhead) m.setPresenting(true);
    }
    if (m.presenting()) {
      s.shown_ = t;
      if (s.current_.pauseThere && (!s.current_.time || m.nextRefreshTime() > *s.current_.time)) {
        s.current_.pauseThere = false;
        s.paused_ = true;
      }
      if (s.stepOnce_) {
        s.stepOnce_ = false;
        s.paused_ = true;
      }
    }
    if (s.options_.to.time && t >= *s.options_.to.time && !m.shuttingDown()) throw runtime::ProgramExit{0, {}};
  }

 private:
  Session& session_;
};

Session::Session(Options options, Ports ports)
    : options_(std::move(options)), ports_(std::move(ports)), watcher_(std::make_unique<Watcher>(*this)) {
  config_.costs.speed = options_.speed;
  config_.displayPresent = ports_.displayPresent;
  config_.oplCore = options_.oplCore;
  config_.timeOfDaySeconds = FixedTimeOfDay(options_.seed);
  // The timeline starts from the step table's typical lengths; each mark
  // becomes exact as a run passes it.
  const int count = DemoStepCount();
  marks_.resize(static_cast<std::size_t>(count));
}

Session::~Session() = default;

long long Session::seed() const { return SeedOfTimeOfDay(*config_.timeOfDaySeconds); }

int Session::firstStep() const { return options_.from.step > 0 ? options_.from.step : 1; }

int Session::lastStep() const { return options_.to.step > 0 ? options_.to.step : DemoStepCount(); }

int Session::run() {
  // Every option is checked before anything is opened: what the outputs can
  // tell of their names (a format, two outputs on one file) is a wrong option.
  if (ports_.outputs != nullptr) {
    const std::vector<std::string> problems = ports_.outputs->check(options_.outputs);
    for (const std::string& p : problems) Say(p);
    if (!problems.empty()) return 2;
  }
  Target target;
  target.time = options_.from.time;
  target.step = options_.from.time ? 0 : firstStep();
  for (bool first = true;; first = false) {
    const Outcome outcome = runOnce(target, first);
    if (!outcome.abandoned || !pending_) {
      ended_ = true;
      return outcome.code;
    }
    target = *pending_;
    pending_.reset();
  }
}

Session::Outcome Session::runOnce(const Target& target, bool first) {
  ResetProgramState();
  EmulatedPc pc(config_);
  machine::Machine& m = pc.machine();
  runtime::Runtime& rt = pc.runtime();
  current_ = target;

  const int from = target.time ? kNoStep : (target.step > 0 ? target.step : firstStep());
  rt.setStepRange({from, lastStep()});
  if (target.time || from > 1) m.setPresenting(false);
  // Until the new run shows its first refresh, the timeline stands at the
  // moment it was asked to go to.
  shown_ = target.time ? *target.time : markTime(from);
  // Someone sees the picture (a window, a page, a recording, screenshots):
  // the credits stay to be read at the end of the whole program.
  if (const Nanos hold = lastScreenHold(); hold > 0)
    rt.setLastScreenHold({hold, ports_.lastScreenWaitsForKey ? 10 * kSecond : 0});
  rt.setStepObserver([this](int number, Nanos at) {
    if (number < 1 || number > static_cast<int>(marks_.size())) return;
    marks_[static_cast<std::size_t>(number - 1)] = {at, true};
  });
  // The terminal keeps the console lines of the first run; a seek's replay
  // of them would only repeat them.
  // An output written to standard output must not get the console's text
  // mixed into it.
  if (host::WritesToStandardOutput(options_.outputs)) rt.setEchoDescriptor(2);
  if (!first) rt.setEchoToStdout(false);
  if (ports_.preparePc) ports_.preparePc(pc);

  // From before the first output is opened: a stop signal is then the
  // machine's stop request, and the run ends through the exit path with its
  // outputs thrown away, never with one half-written.
  host::StopSignals signals(m);
  const int signalsBefore = host::StopSignals::received();

  // The files of one straight run (seeking is off while there are any),
  // gone before the machine they watch.
  std::unique_ptr<host::RunOutputs> outputs;
  if (first && ports_.outputs != nullptr) {
    host::OutputRequest request = options_.outputs;
    request.progress = ports_.display == nullptr && !options_.quiet;
    request.firstStep = firstStep();
    request.lastStep = lastStep();
    outputs = ports_.outputs->open(m, rt, DemoSteps(), request);
    // The files are given up by a stop before the program's end, or by a
    // second one after it; a single stop after the end lets them finish.
    outputs->giveUpWhen([&m, &rt, signalsBefore] {
      if (!m.terminationRequested()) return false;
      return !rt.programEndedBeforeStop() || host::StopSignals::received() - signalsBefore >= 2;
    });
    std::vector<std::string> errors;
    outputs->collectErrors(errors);
    if (!errors.empty()) {
      for (const std::string& e : errors) Say(e);
      // A stop signal breaks off an open that waits (a FIFO nobody reads yet).
      return {m.terminationRequested() ? 255 : 1, false};
    }
  }

  host::FrontEndFanOut frontEnds;
  frontEnds.add(watcher_.get());
  if (ports_.display != nullptr)
    frontEnds.add(ports_.display);
  else if (ports_.keyboard != nullptr)
    frontEnds.add(ports_.keyboard);
  if (outputs) frontEnds.add(outputs.get());

  machine_ = &m;
  runtime_ = &rt;
  if (ports_.machineChanged) ports_.machineChanged(&m);
  if (!first) frontEnds.runBegins(m);
  m.setFrontEnd(&frontEnds);
  int code = runtime::RunProgram([] {
    StartUpSoundModules();
    RunDemo();
  });
  m.setFrontEnd(nullptr);
  signals.watch(nullptr);
  machine_ = nullptr;
  runtime_ = nullptr;
  if (ports_.machineChanged) ports_.machineChanged(nullptr);
  // A run given up for another: unless a stop came while it was on its way
  // out (a signal, the window closed), which ends the whole session.
  if (m.abandonRequested()) {
    if (m.terminationRequested()) pending_.reset();
    return {pending_ ? code : 255, true};
  }

  if (!options_.to.time || m.now() < *options_.to.time) endedAt_ = m.now();
  // Stops: a stop before the program's end breaks the run off; one after it
  // (the last screen's hold, the files being finished) only cuts the
  // presentation short; a second one while the files are finished gives them up.
  const bool stopped = m.terminationRequested();
  const int stops = std::max(host::StopSignals::received() - signalsBefore, stopped ? 1 : 0);
  if (stopped && !rt.programEndedBeforeStop()) {
    if (code == 0) code = 255;
  } else if (stopped && stops >= 2) {
    code = 255;
  }
  std::vector<std::string> errors;
  if (outputs) {
    // The files take their names only after a run that came to its end.
    outputs->conclude(code == 0);
    const std::string recorded = outputs->keptRecording();
    if (!recorded.empty()) Say("recorded " + recorded);
  }
  frontEnds.collectErrors(errors);
  for (const std::string& e : errors) Say(e);
  return {errors.empty() ? code : (code != 0 ? code : 1), false};
}

// --- The player ---------------------------------------------------------------

void Session::abandon() {
  pending_.reset();
  paused_ = false;
  if (machine_ != nullptr) machine_->requestAbandon();
}

void Session::setPaused(bool paused) {
  paused_ = paused;
  stepOnce_ = false;
}

host::PlayerRefusal Session::requestRun(Target target) {
  if (machine_ == nullptr) return {};
  pending_ = target;
  paused_ = false;
  stepOnce_ = false;
  machine_->requestAbandon();
  return {};
}

Nanos Session::markTime(int step) const {
  if (step < 1) return 0;
  const int count = static_cast<int>(marks_.size());
  if (step > count) return expectedEnd();
  // From the nearest exact mark at or before it, by the typical lengths.
  int known = step;
  while (known > 1 && !marks_[static_cast<std::size_t>(known - 1)].exact) --known;
  Nanos at = marks_[static_cast<std::size_t>(known - 1)].exact ? marks_[static_cast<std::size_t>(known - 1)].at : 0;
  for (int i = known; i < step; ++i) at += TypicalLength(i);
  return at;
}

Nanos Session::stretchStart() const { return options_.from.time ? *options_.from.time : markTime(firstStep()); }

Nanos Session::expectedEnd() const {
  if (options_.to.time) return *options_.to.time;
  if (endedAt_) return *endedAt_;
  return markTime(lastStep()) + TypicalLength(lastStep()) + lastScreenHold();
}

Nanos Session::lastScreenHold() const {
  const bool watched =
      ports_.display != nullptr || !options_.outputs.recordPath.empty() || !options_.outputs.screenshots.empty();
  return watched && !options_.to.time && lastStep() >= FindDemoStep("CreditsScreen") ? 5 * kSecond : 0;
}

host::PlayerRefusal Session::seekTo(Nanos t) {
  if (!seekable()) return kSeekingOff;
  const Nanos start = stretchStart();
  const Nanos end = std::max(start, expectedEnd());
  t = std::clamp(t, start, end);
  Target target;
  target.pauseThere = paused_;
  if (t <= start && !options_.from.time)
    target.step = firstStep();
  else
    target.time = t;
  return requestRun(target);
}

host::PlayerRefusal Session::seekBy(Nanos delta) {
  Nanos base = shown_;
  if (pending_ && pending_->time) base = *pending_->time;
  return seekTo(base + delta);
}

host::PlayerRefusal Session::jumpToStep(int number) {
  if (!seekable()) return kSeekingOff;
  Target target;
  target.pauseThere = paused_;
  target.step = std::clamp(number, firstStep(), lastStep());
  if (options_.from.time && markTime(target.step) < *options_.from.time) {
    target.step = 0;
    target.time = options_.from.time;
  }
  return requestRun(target);
}

host::PlayerRefusal Session::jumpSteps(int delta) {
  if (!seekable()) return kSeekingOff;
  const int current = runtime_ != nullptr ? std::max(runtime_->currentStep(), 1) : firstStep();
  int to = current + delta;
  if (delta < 0 && shown_ - markTime(current) > kPreviousStepGrace) to = current + delta + 1;
  // Steps of a moment (a mode set) are passed over: a jump to one would only
  // land at the start of the step after it.
  while (to != current && to > firstStep() && to < lastStep() && TypicalLength(to) < kMomentaryStep) to += delta;
  if (delta > 0 && to > lastStep()) return "This is the last step";
  return jumpToStep(to);
}

host::PlayerRefusal Session::stepRefresh(int direction) {
  if (!seekable()) return kSeekingOff;
  if (!paused_) return "Frame steps work while paused";
  if (direction > 0) {
    stepOnce_ = true;
    paused_ = false;
    return {};
  }
  // The refresh before the one on display is the one on display just
  // before it was handed over.
  if (shown_ <= stretchStart()) return "This is the first refresh";
  Target target;
  target.time = shown_ - 1;
  target.pauseThere = true;
  return requestRun(target);
}

host::PlayerTimeline Session::timeline() const {
  host::PlayerTimeline t;
  t.now = shown_;
  t.length = expectedEnd();
  t.paused = paused_;
  t.muted = muted_;
  t.seekable = seekable();
  if (runtime_ != nullptr) {
    t.step = runtime_->currentStep();
    t.stepName = runtime_->currentStepName();
    t.spaceGoesToPc = t.stepName == "PictureShow" || runtime_->programEndedBeforeStop();
  }
  for (int i = firstStep(); i <= lastStep(); ++i) {
    t.marks.push_back({i, DemoStepName(i), markTime(i), marks_[static_cast<std::size_t>(i - 1)].exact});
  }
  return t;
}

}  // namespace amber::session
