#include "platform/host/window/window_front_end.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "platform/host/window/alsa_quiet.h"
#include "platform/host/window/key_map.h"
#include "platform/host/common/png_writer.h"
#include "platform/machine/opl_chip.h"

namespace amber::host {
namespace {

machine::Nanos PeriodOf(const machine::Frame& frame) {
  const double hz = frame.refreshHz > 1.0 ? frame.refreshHz : 70.0;
  return static_cast<machine::Nanos>(1e9 / hz);
}

// Frames of the machine say by their generation whether they show the same
// picture; without one, their contents tell.
bool SamePicture(const machine::Frame& a, const machine::Frame& b) {
  if (a.width != b.width || a.height != b.height) return false;
  if (a.generation != 0 && b.generation != 0) return a.generation == b.generation;
  return a.palette == b.palette && a.dacChanges == b.dacChanges && a.pixels == b.pixels;
}

// libwayland says on standard error that it has nowhere to look for a
// display's socket when it has no WAYLAND_SOCKET, no WAYLAND_DISPLAY given as
// a path and no absolute XDG_RUNTIME_DIR: there is no Wayland display then.
bool NoWaylandSocketToLookFor() {
  const char* socket = SDL_getenv("WAYLAND_SOCKET");
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
  if ((socket != nullptr && *socket != '\0') || (name != nullptr && name[0] == '/')) return false;
  return runtime == nullptr || runtime[0] != '/';
}

// SDL falls back to drivers that draw into memory when no display answers;
// for us that is no display at all. Asked for by name (SDL_VIDEODRIVER) they
// are taken as they are.
bool InitDisplayDriver(SdlSubsystem& subsystem, std::string* error) {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked != '\0') {
    if (subsystem.init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return true;
    if (error) *error = SDL_GetError();
    return false;
  }
  std::string reasons;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (name == "wayland" && NoWaylandSocketToLookFor()) {
      reasons += (reasons.empty() ? "" : "; ") + name + ": no XDG_RUNTIME_DIR to find a display in";
      continue;
    }
    // Override: an SDL_VIDEODRIVER set but empty would otherwise win over the
    // hint and let SDL pick a memory driver after all.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, name.c_str(), SDL_HINT_OVERRIDE);
    if (subsystem.init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return true;
    reasons += (reasons.empty() ? "" : "; ") + name + ": " + SDL_GetError();
  }
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (error) *error = reasons.empty() ? "no display driver" : reasons;
  return false;
}

double MillisSince(std::int64_t origin, std::int64_t wall) { return static_cast<double>(wall - origin) * 1e-6; }

constexpr std::string_view kPrefix = "amber-horizon-";
constexpr std::string_view kSuffix = ".png";

// The number in a screenshot's file name, or 0 when the name is not one.
int ScreenshotNumber(const std::string& name) {
  if (name.size() <= kPrefix.size() + kSuffix.size()) return 0;
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return 0;
  const std::string digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  if (digits.empty() || digits.size() > 9) return 0;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string NextScreenshotPath(const std::string& directory) {
  int highest = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const int n = ScreenshotNumber(entry.path().filename().string());
    if (n > highest) highest = n;
  }
  char name[64];
  std::snprintf(name, sizeof name, "%.*s%04d%.*s", static_cast<int>(kPrefix.size()), kPrefix.data(), highest + 1,
                static_cast<int>(kSuffix.size()), kSuffix.data());
  return (std::filesystem::path(directory) / name).string();
}

WindowFrontEnd::WindowFrontEnd(WindowOptions options) : options_(std::move(options)) {}

WindowFrontEnd::~WindowFrontEnd() { closeAll(); }

bool WindowFrontEnd::open(std::string* error) {
  // SIGINT and SIGTERM belong to the program (the machine's stop request), not to SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  if (!InitDisplayDriver(videoSubsystem_, error)) return false;
  if (!video_.open(options_.scale, options_.fullscreen, options_.presenter, options_.integerScale, error)) {
    videoSubsystem_.reset();
    return false;
  }
  displayLoss_.watch(video_.window());
  TightenTimerSlack();
  // Keys are translated from their positions; no text input (and no IME) needed.
  SDL_StopTextInput();
  if (options_.sound) {
    std::string why;
    if (!audio_.open(machine::OplChip::kSampleRate, &why))
      std::fprintf(stderr, "%s\n", NoSoundMessage(why).c_str());
  }
  closing_ = false;
  redrawsDue_ = 1;
  return true;
}

void WindowFrontEnd::closeAll() {
  audio_.close();
  if (displayLoss_.lost()) {
    // Tearing down a window on a server that has gone never ends (SDL waits
    // for the server to say the window is unmapped); the process is about to
    // end and takes the rest with it.
    video_.abandon();
    videoSubsystem_.abandon();
    return;
  }
  video_.close();
  videoSubsystem_.reset();
}

void WindowFrontEnd::displayLost(machine::Machine& machine) {
  if (!closing_) std::fprintf(stderr, "amber-horizon: the display has gone; the run stops\n");
  machine.requestTermination();
  closing_ = true;
  hasPending_ = false;
  audio_.restart();
}

bool WindowFrontEnd::wantsFrame(machine::Nanos /*t*/) const { return video_.isOpen() && !closing_; }

void WindowFrontEnd::presentFrame(const machine::Frame& frame) {
  if (hasPending_) ++droppedSinceShown_;  // the previous one was never shown
  // A picture the window holds already is not copied again: most refreshes
  // show what the one before showed.
  const bool asShown = hasShown_ && frame.generation != 0 && SamePicture(frame, shown_);
  const bool asPending = hasPending_ && !pendingAsShown_ && frame.generation != 0 && SamePicture(frame, pending_);
  pending_.width = frame.width;
  pending_.height = frame.height;
  pending_.biosMode = frame.biosMode;
  pending_.refreshHz = frame.refreshHz;
  pending_.time = frame.time;
  pending_.number = frame.number;
  pendingAsShown_ = asShown;
  if (!asShown && !asPending) {
    pending_.pixels.assign(frame.pixels.begin(), frame.pixels.end());
    pending_.palette = frame.palette;
    pending_.dacChanges.assign(frame.dacChanges.begin(), frame.dacChanges.end());
    pending_.generation = frame.generation;
  }
  hasPending_ = true;
}

bool WindowFrontEnd::wantsAudio() const { return audio_.active(); }

void WindowFrontEnd::audio(const std::int16_t* samples, std::size_t count) {
  if (closing_) return;
  const std::uint64_t underruns = audio_.underruns();
  const std::uint64_t dropped = audio_.droppedSamples();
  audio_.play(samples, count);
  // The sound's hiccups go in the trace at this refresh, stamped like the presents.
  if (audio_.underruns() != underruns || audio_.droppedSamples() != dropped) {
    hiccup_.pending = true;
    hiccup_.underrun = hiccup_.underrun || audio_.underruns() != underruns;
    hiccup_.dropped += audio_.droppedSamples() - dropped;
    hiccup_.at = MillisSince(pacer_.origin(), WallNanos());
  }
}

void WindowFrontEnd::traceAudioHiccup(machine::Machine& machine) {
  if (!hiccup_.pending) return;
  machine.traceEvent("audio", {{"underrun", hiccup_.underrun},
                               {"dropped", static_cast<std::int64_t>(hiccup_.dropped)},
                               {"at", hiccup_.at}});
  hiccup_ = {};
}

void WindowFrontEnd::reached(machine::Machine& machine, machine::Nanos t) {
  traceAudioHiccup(machine);
  if (displayLoss_.lost()) displayLost(machine);
  if (machine.terminationRequested() && !closing_) terminate(machine);
  // Played on after a refresh step, not paused again: the pause is over.
  if (pauseNoted_ && (player_ == nullptr || !player_->paused() || machine.endRequested())) endPause(machine);
  // Not shown, or given up for another run (a seek): nothing to pace or show.
  if (closing_ || !video_.isOpen() || !machine.presenting() || machine.endRequested()) {
    hasPending_ = false;
    return;
  }
  if (player_ != nullptr) {
    audio_.setMuted(player_->muted());
  }

  const std::int64_t now = WallNanos();
  const int reanchorsBefore = pacer_.reanchors();
  const std::int64_t wake = pacer_.wakeTime(t, now);
  if (pacer_.reanchors() != reanchorsBefore) {
    stats_.reanchors = pacer_.reanchors();
    machine.traceEvent("pacing", {{"reanchor", true}, {"at", MillisSince(pacer_.origin(), now)}});
  }

  bool show = hasPending_;
  hasPending_ = false;
  // Behind the clock by a whole refresh: this picture is already old, the next
  // one is due as well. Skip it rather than show frames in a rush.
  if (show && pacer_.superseded(pending_.time, PeriodOf(pending_), now)) {
    show = false;
    ++droppedSinceShown_;
    ++stats_.dropped;
  }

  // The picture goes into the back buffer before the wait, so that only the
  // hand-over itself is left for the moment the refresh is due.
  Presenter& presenter = *video_.presenter();
  const bool dirty = redrawsDue_ > 0;
  bool redraw = false;
  if (show && !pendingAsShown_ && (!hasShown_ || dirty || !SamePicture(pending_, shown_))) {
    presenter.prepare(pending_, hasShown_ && !dirty ? &shown_ : nullptr);
    std::swap(pending_, shown_);
    hasShown_ = true;
    redraw = true;
  } else if (show) {
    shown_.time = pending_.time;
    shown_.number = pending_.number;
  }
  if (dirty && !redraw) {
    if (hasShown_)
      presenter.prepare(shown_, nullptr);
    else
      presenter.clear();
    redraw = true;
  }

  // The overlay changed (it came, went, or shows another time): the window
  // is handed over again for it, picture changed or not. (After the picture
  // is drawn: rows drawn again have the overlay as it was blended in.)
  const bool overlayChanged = updateOverlay();

  // Handing a picture to the display server takes a while (a whole 1280x960
  // frame: a millisecond or more): start that much ahead, so that the picture
  // is there when it is due rather than that much after.
  const bool handOver = redraw || overlayChanged;
  const std::int64_t ahead = handOver ? std::min<std::int64_t>(presentCost_, kMaxPresentAhead) : 0;
  SleepUntilWall(wake - ahead);
  const std::int64_t woke = WallNanos();
  if (handOver) {
    presenter.present();
    if (dirty) --redrawsDue_;
  }
  const std::int64_t at = WallNanos();
  if (handOver) presentCost_ += (at - woke - presentCost_) / 8;
  showTitle();

  if (show) {
    ++stats_.presented;
    if (redraw) ++stats_.redrawn;
    const std::int64_t due = pacer_.dueWall(shown_.time);
    machine.traceEvent("present", {{"frame", static_cast<std::int64_t>(shown_.number)},
                                   {"due", MillisSince(pacer_.origin(), due)},
                                   {"at", MillisSince(pacer_.origin(), at)},
                                   {"late", static_cast<double>(at - due) * 1e-6},
                                   {"woke", static_cast<double>(woke - due) * 1e-6},
                                   {"redrawn", redraw},
                                   {"dropped", static_cast<std::int64_t>(droppedSinceShown_)}});
    droppedSinceShown_ = 0;
  }
  // Playing with nothing over the picture, the display server is asked for
  // events every other refresh or so (a key waits two refreshes at most);
  // with the timeline up, or held keys gathering, at every refresh. Events
  // already in SDL's queue are taken at every refresh.
  const bool askServer = at - lastPoll_ >= kPollEvery || overlayShown_ != nullptr || gathered_.pending();
  if (askServer) lastPoll_ = at;
  pollEvents(machine, askServer);
  if (displayLoss_.lost()) displayLost(machine);
  if (player_ != nullptr && player_->paused() && !machine.endRequested() && !closing_) holdWhilePaused(machine, t);
}

void WindowFrontEnd::holdWhilePaused(machine::Machine& machine, machine::Nanos t) {
  if (!pauseNoted_) {
    pauseNoted_ = true;
    ++stats_.pauses;
    machine.notePaused(true);
    audio_.pause();
    machine.traceEvent("pause", {{"paused", true}, {"at", MillisSince(pacer_.origin(), WallNanos())}});
  }
  steppingForward_ = false;
  while (player_->paused() && !machine.endRequested() && !closing_) {
    audio_.whilePaused();
    if (redrawsDue_ > 0) {
      redrawNow();
    } else if (updateOverlay()) {
      video_.presenter()->present();
      showTitle();
    }
    // Sleep until an event comes, or until the overlay or a held key's
    // gathered request is due; at most a tenth of a second, so that a stop
    // signal (which wakes nothing here) is seen soon.
    const std::int64_t wall = WallNanos();
    std::int64_t until = std::min(wall + 100'000'000, overlay_.nextChange(wall));
    if (gathered_.pending()) until = std::min(until, gathered_.dueAt());
    const int timeout = static_cast<int>(std::clamp<std::int64_t>((until - wall + 999'999) / 1'000'000, 0, 100));
    SDL_Event e;
    ++stats_.pausedWakes;
    if (SDL_WaitEventTimeout(&e, timeout) != 0) {
      handleEvent(machine, e);
      if (!closing_ && !machine.endRequested()) pollEvents(machine);
    } else {
      carryOutGathered(false);
    }
    if (displayLoss_.lost()) displayLost(machine);
    if (machine.terminationRequested() && !closing_) terminate(machine);
  }
  if (closing_ || machine.endRequested()) {
    endPause(machine);
    return;
  }
  // Time goes on from the refresh on display: the next is due a refresh from
  // now, not when it would have been had there been no pause.
  pacer_.anchor(t, WallNanos());
  // A step of one refresh forward: the player pauses again at the next, and
  // meanwhile the sound (which keeps the step's samples for the resume) and
  // whatever runs beside the machine stay paused.
  if (!steppingForward_) endPause(machine);
}

void WindowFrontEnd::endPause(machine::Machine& machine) {
  if (!pauseNoted_) return;
  pauseNoted_ = false;
  machine.notePaused(false);
  machine.traceEvent("pause", {{"paused", false}, {"at", MillisSince(pacer_.origin(), WallNanos())}});
  if (!closing_ && !machine.endRequested()) audio_.resume();
}

namespace {

// The window's title: the step playing and, paused, the moment on display to
// the millisecond (as a frame step moves it).
std::string TitleFor(const PlayerTimeline& timeline) {
  std::string title = "Amber Horizon III";
  if (!timeline.stepName.empty()) {
    title += " - ";
    title += timeline.stepName;
  }
  if (timeline.paused) {
    const long long ms = std::max<long long>(0, timeline.now / machine::kNanosPerMilli);
    char at[48];
    std::snprintf(at, sizeof at, " - paused at %lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    title += at;
  }
  return title;
}

}  // namespace

bool WindowFrontEnd::updateOverlay() {
  const OverlayImage* image = nullptr;
  if (player_ != nullptr && video_.presenter() != nullptr) {
    // Playing with nothing over the picture, the timeline is looked at only
    // now and then, for the title.
    const std::int64_t wall = WallNanos();
    if (overlayShown_ == nullptr && !overlay_.wanted(player_->paused(), wall) && wall < nextTitleCheck_) return false;
    nextTitleCheck_ = wall + kTitleCheckEvery;
    const PlayerTimeline timeline = player_->timeline();
    image = overlay_.update(timeline, video_.pictureRect(), wall);
    // Given to the window once what it describes is on the screen (see showTitle).
    title_ = TitleFor(timeline);
  }
  const std::uint64_t generation = image != nullptr ? image->generation : 0;
  if (image == overlayShown_ && generation == overlayGeneration_) return false;
  overlayShown_ = image;
  overlayGeneration_ = generation;
  video_.presenter()->setOverlay(image);
  return true;
}

void WindowFrontEnd::showTitle() {
  if (title_ == shownTitle_ || !video_.isOpen()) return;
  shownTitle_ = title_;
  SDL_SetWindowTitle(video_.window(), shownTitle_.c_str());
}

void WindowFrontEnd::redrawNow() {
  Presenter& presenter = *video_.presenter();
  if (hasShown_)
    presenter.prepare(shown_, nullptr);
  else
    presenter.clear();
  updateOverlay();
  presenter.present();
  showTitle();
  --redrawsDue_;
}

void WindowFrontEnd::runBegins(machine::Machine& /*machine*/) {
  // A new run of the program, from the moment the player asked for: the
  // picture on display stays up until the new run's first refresh replaces
  // it, whose picture is not to be taken for the same as the old one's by
  // its generation (the new run counts afresh). The pacing and the sound
  // start over at that refresh.
  hasPending_ = false;
  pendingAsShown_ = false;
  shown_.generation = 0;
  pending_.generation = 0;
  pacer_.reset();
  audio_.restart();
  pauseNoted_ = false;  // the run it was noted on is over
  steppingForward_ = false;
  overlay_.showUntil(WallNanos() + PlayerOverlay::kShowAfterSeek);
}

bool WindowFrontEnd::awaitInput(machine::Machine& /*machine*/) {
  // Keys typed into the window arrive at the refreshes while the program waits.
  return video_.isOpen() && !closing_;
}

void WindowFrontEnd::pollEvents(machine::Machine& machine, bool askServer) {
  SDL_Event e;
  if (askServer) SDL_PumpEvents();
  // Events after a seek was asked for wait for the run that shows it.
  while (!closing_ && !machine.endRequested() && SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    handleEvent(machine, e);
  if (!closing_ && !machine.endRequested()) carryOutGathered(false);
}

void WindowFrontEnd::handleEvent(machine::Machine& machine, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: terminate(machine); break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) terminate(machine);
      else if (e.window.event == SDL_WINDOWEVENT_LEAVE) overlay_.mouseLeft();
      else redrawAfterWindowChange();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET: redrawAfterWindowChange(); break;
    case SDL_KEYDOWN: handleKey(machine, e.key); break;
    case SDL_KEYUP: carryOutGathered(true); break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: handleMouse(e); break;
    default: break;
  }
}

int WindowFrontEnd::toDrawableX(int x) const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(video_.window(), &w, &h);
  SDL_GetWindowSizeInPixels(video_.window(), &pw, &ph);
  return w > 0 ? x * pw / w : x;
}

int WindowFrontEnd::toDrawableY(int y) const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(video_.window(), &w, &h);
  SDL_GetWindowSizeInPixels(video_.window(), &pw, &ph);
  return h > 0 ? y * ph / h : y;
}

void WindowFrontEnd::handleMouse(const SDL_Event& e) {
  if (player_ == nullptr) return;
  const std::int64_t now = WallNanos();
  switch (e.type) {
    case SDL_MOUSEMOTION: overlay_.mouseMoved(toDrawableX(e.motion.x), toDrawableY(e.motion.y), now); break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) overlay_.press(toDrawableX(e.button.x), toDrawableY(e.button.y), now);
      break;
    case SDL_MOUSEBUTTONUP:
      // A click on the timeline seeks there; a drag seeks once, where it is let go.
      if (e.button.button == SDL_BUTTON_LEFT)
        if (const auto t = overlay_.release(toDrawableX(e.button.x))) {
          gathered_.clear();
          refused(player_->seekTo(*t));
          overlay_.showUntil(now + PlayerOverlay::kShowAfterSeek);
        }
      break;
    default: break;
  }
}

void WindowFrontEnd::redrawAfterWindowChange() {
  // Resized, exposed, restored, moved: draw everything afresh, and once more
  // at the next refresh, as some GL drivers take the new size of their
  // buffers only at the swap after the change.
  redrawsDue_ = 2;
}

void WindowFrontEnd::handleKey(machine::Machine& machine, const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  const Uint16 mod = key.keysym.mod;
  KeyContext context;
  context.surface = KeySurface::Window;
  if (player_ != nullptr) {
    context.player = true;
    context.paused = player_->paused();
    context.spaceGoesToPc = code == SDL_SCANCODE_SPACE && player_->timeline().spaceGoesToPc;
  }
  const KeyDecision decision = DecideKey(HidKeyOf(code), ModifiersOf(mod), context);
  if (key.repeat && !decision.repeats()) return;
  switch (decision.role) {
    case KeyRole::Browser:
    case KeyRole::Dropped: return;
    case KeyRole::Break:
      machine.requestBreak();
      // A paused run would not see it until resumed.
      if (player_ != nullptr && player_->paused()) player_->setPaused(false);
      return;
    case KeyRole::Host:
      if (decision.host == HostAction::ToggleFullscreen) {
        video_.toggleFullscreen();
        redrawAfterWindowChange();
      } else if (decision.host == HostAction::Screenshot) {
        saveScreenshot(machine);
      } else if (decision.host == HostAction::ShowKeys) {
        overlay_.toggleKeys();
      }
      return;
    case KeyRole::Player: playerAction(decision); return;
    case KeyRole::Pc: break;
  }
  // Held keys repeat into the buffer, as the keyboard's typematic repeat did.
  if (const auto k = TranslateKey(code, mod)) machine.keyboard().push(*k);
}

void WindowFrontEnd::playerAction(const KeyDecision& decision) {
  const std::int64_t now = WallNanos();
  switch (decision.player) {
    case PlayerAction::None: return;
    case PlayerAction::TogglePause: player_->togglePause(); return;
    case PlayerAction::ToggleMute:
      player_->setMuted(!player_->muted());
      overlay_.notice(player_->muted() ? "Sound off" : "Sound on", now);
      return;
    case PlayerAction::ToStart:
      gathered_.clear();
      refused(player_->seekTo(0));
      overlay_.showUntil(now + PlayerOverlay::kShowAfterSeek);
      return;
    case PlayerAction::SeekBy:
    case PlayerAction::JumpSteps:
    case PlayerAction::StepRefresh:
      if (!player_->timeline().seekable) {
        // Said at once, and nothing gathered: nothing would come of it.
        overlay_.notice("Seeking is off while files are being written", now);
        return;
      }
      if (const auto earlier = gathered_.add(decision)) carryOut(*earlier);
      return;
  }
}

void WindowFrontEnd::carryOutGathered(bool released) {
  if (player_ == nullptr) return;
  if (const auto request = gathered_.take(WallNanos(), released)) carryOut(*request);
}

void WindowFrontEnd::carryOut(const PlayerRequestMerge::Request& request) {
  const std::int64_t now = WallNanos();
  switch (request.action) {
    case PlayerAction::SeekBy: refused(player_->seekBy(request.amount)); break;
    case PlayerAction::JumpSteps: refused(player_->jumpSteps(static_cast<int>(request.amount))); break;
    case PlayerAction::StepRefresh:
      if (request.amount == 1 || request.amount == -1) {
        const PlayerRefusal why = player_->stepRefresh(static_cast<int>(request.amount));
        steppingForward_ = request.amount == 1 && why.empty();
        refused(why);
      } else {
        // Several refreshes at once: a seek to the middle of the refresh that many away.
        const machine::Nanos period = hasShown_ ? PeriodOf(shown_) : PeriodOf(pending_);
        refused(player_->seekBy(request.amount * period + period / 2));
      }
      break;
    default: return;
  }
  if (request.action != PlayerAction::StepRefresh) overlay_.showUntil(now + PlayerOverlay::kShowAfterSeek);
}

void WindowFrontEnd::refused(const PlayerRefusal& why) {
  if (!why.empty()) overlay_.notice(why, WallNanos());
}

void WindowFrontEnd::saveScreenshot(machine::Machine& machine) {
  if (!hasShown_) return;
  const std::string path = NextScreenshotPath(options_.screenshotDirectory);
  std::string error;
  if (!WritePng(path, FrameToAspectRgb(shown_), &error, PngReplace::Never)) {
    std::fprintf(stderr, "Screenshot failed: %s\n", error.c_str());
    return;
  }
  lastScreenshot_ = path;
  ++stats_.screenshots;
  machine.traceEvent("screenshot", {{"path", path}, {"frame", static_cast<std::int64_t>(shown_.number)}});
  std::fprintf(stderr, "Saved %s\n", path.c_str());
  // Encoding took a while; the refreshes due meanwhile are caught up by the pacer.
}

void WindowFrontEnd::terminate(machine::Machine& machine) {
  machine.requestTermination();
  closing_ = true;
  hasPending_ = false;
  audio_.restart();
  video_.hide();
}

void WindowFrontEnd::finish(machine::Machine& machine) {
  machine.traceEvent("window", {{"presented", static_cast<std::int64_t>(stats_.presented)},
                                {"redrawn", static_cast<std::int64_t>(stats_.redrawn)},
                                {"dropped", static_cast<std::int64_t>(stats_.dropped)},
                                {"reanchors", stats_.reanchors},
                                {"presenter", presenterName()},
                                {"sound", audio_.active()},
                                {"audio_underruns", static_cast<std::int64_t>(audio_.underruns())},
                                {"audio_dropped", static_cast<std::int64_t>(audio_.droppedSamples())}});
  if (!closing_) audio_.drain(100);
  closeAll();
}

}  // namespace amber::host
