#pragma once
#include <cstdint>
#include <string>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/common/key_decision.h"
#include "platform/host/common/player_control.h"
#include "platform/host/common/player_request_merge.h"
#include "platform/host/window/audio_out.h"
#include "platform/host/window/display_loss.h"
#include "platform/host/window/pacing.h"
#include "platform/host/window/player_overlay.h"
#include "platform/host/window/presenter.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

struct WindowOptions {
  int scale = 0;  // window size in multiples of 640x480; 0: the largest that fits the desktop
  bool fullscreen = false;
  bool sound = true;
  std::string screenshotDirectory = ".";
  PresenterKind presenter = PresenterKind::Auto;
  bool integerScale = false;  // the picture in whole multiples of the mode only, centred
};

// The emulated PC's monitor, speaker and keyboard on the host's desktop: an SDL
// window showing every refresh at its wall-clock moment, the FM chip's sound
// through an SDL audio device, key presses into the PC's keyboard buffer.
// Virtual time is held to the wall clock here, by sleeping until each refresh
// is due.
//
// Given a player (setPlayer), the window is its controls: keys and clicks on
// the timeline overlay ask the player to pause, seek, jump or step; while
// the player is paused the window holds virtual time still, keeps showing
// its picture and waits for events without spinning.
class WindowFrontEnd final : public machine::FrontEnd {
 public:
  struct Stats {
    std::uint64_t presented = 0;  // refreshes shown on time (or at most a frame late)
    std::uint64_t redrawn = 0;    // ... of which changed the window's contents
    std::uint64_t dropped = 0;    // refreshes skipped because the next one was already due
    int reanchors = 0;            // times the pacing gave up on a backlog
    std::uint64_t screenshots = 0;
    std::uint64_t pauses = 0;       // times virtual time was held still
    std::uint64_t pausedWakes = 0;  // times the window woke while paused
  };

  explicit WindowFrontEnd(WindowOptions options = {});
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  // Opens the window (and the sound device, if sound is on). False, with the
  // reason, when there is no display to open a window on; a missing sound
  // device only means silence. Call before Machine::setFrontEnd.
  bool open(std::string* error);
  bool isOpen() const { return video_.isOpen(); }
  // The window's size in multiples of 640x480 as it opened: the one asked for,
  // or the largest that fits the screen.
  int scale() const { return video_.scale(); }
  bool soundActive() const { return audio_.active(); }
  // The player whose controls the window is (null: none, as for a plain run,
  // where every key but the host's is the PC's).
  void setPlayer(PlayerControl* player) { player_ = player; }

  bool wantsFrame(machine::Nanos t) const override;
  void presentFrame(const machine::Frame& frame) override;
  bool wantsAudio() const override;
  void audio(const std::int16_t* samples, std::size_t count) override;
  void reached(machine::Machine& machine, machine::Nanos t) override;
  bool awaitInput(machine::Machine& machine) override;
  bool pacedToWallClock() const override { return video_.isOpen() && !closing_; }
  void runBegins(machine::Machine& machine) override;
  void finish(machine::Machine& machine) override;

  // The window's contents as they are now shown, read back from the renderer.
  RgbImage captureWindow() { return video_.capture(); }
  PixelRect pictureRect() const { return video_.pictureRect(); }
  bool fullscreen() const { return video_.fullscreen(); }
  SDL_Window* window() const { return video_.window(); }
  const char* presenterName() const { return video_.presenter() ? video_.presenter()->name() : ""; }
  const std::string& lastScreenshot() const { return lastScreenshot_; }
  const Stats& stats() const { return stats_; }
  const AudioOut& audioOut() const { return audio_; }
  // The overlay as last drawn over the picture (null: none shown).
  const OverlayImage* overlay() const { return overlayShown_; }

 private:
  // Handles the events waiting; askServer: the display server's too, not only SDL's queue.
  void pollEvents(machine::Machine& machine, bool askServer = true);
  void handleEvent(machine::Machine& machine, const SDL_Event& e);
  void handleKey(machine::Machine& machine, const SDL_KeyboardEvent& key);
  void handleMouse(const SDL_Event& e);
  void playerAction(const KeyDecision& decision);
  void carryOut(const PlayerRequestMerge::Request& request);
  // Carries out what held keys have gathered, when it is due (or at once, a key let go).
  void carryOutGathered(bool released);
  void refused(const PlayerRefusal& why);
  // Virtual time held still while the player is paused: the picture stays,
  // events are handled, nothing spins.
  void holdWhilePaused(machine::Machine& machine, machine::Nanos t);
  // The pause is over: the machine is told, the sound goes on.
  void endPause(machine::Machine& machine);
  // Brings the overlay up to date; true when the window must be drawn again for it.
  bool updateOverlay();
  // The window's title as updateOverlay() last made it, once what it says is shown.
  void showTitle();
  // Draws what the window shows again, overlay included, and hands it over.
  void redrawNow();
  int toDrawableX(int x) const;
  int toDrawableY(int y) const;
  void saveScreenshot(machine::Machine& machine);
  void redrawAfterWindowChange();
  void terminate(machine::Machine& machine);
  void traceAudioHiccup(machine::Machine& machine);
  void closeAll();
  // The X server went away: nothing more is asked of the display.
  void displayLost(machine::Machine& machine);

  WindowOptions options_;
  // Declared before the subsystem: it outlives the connection it watches.
  DisplayLossWatch displayLoss_;
  SdlSubsystem videoSubsystem_;
  VideoOutput video_;
  AudioOut audio_;
  Pacer pacer_;
  PlayerControl* player_ = nullptr;
  PlayerRequestMerge gathered_;
  PlayerOverlay overlay_;
  const OverlayImage* overlayShown_ = nullptr;
  std::uint64_t overlayGeneration_ = 0;  // of the overlay last handed to the presenter
  std::string title_;
  std::string shownTitle_;
  static constexpr std::int64_t kTitleCheckEvery = 250'000'000;
  std::int64_t nextTitleCheck_ = 0;
  // Events while playing: looked for once this long has passed since the last look.
  static constexpr std::int64_t kPollEvery = 20'000'000;
  std::int64_t lastPoll_ = 0;
  bool pauseNoted_ = false;       // the machine and the sound are told of a pause
  bool steppingForward_ = false;  // the player lets one refresh go by, then pauses again
  machine::Frame pending_;  // the newest refresh, not yet shown
  machine::Frame shown_;    // what the window shows
  bool hasPending_ = false;
  bool pendingAsShown_ = false;  // the pending refresh shows shown_'s picture (its pixels are not copied)
  bool hasShown_ = false;
  int redrawsDue_ = 1;  // presents to come that must draw everything, changed or not
  bool closing_ = false;
  std::uint64_t droppedSinceShown_ = 0;
  // How long a present takes, smoothed; presents start that much early.
  static constexpr std::int64_t kMaxPresentAhead = 4'000'000;
  std::int64_t presentCost_ = 0;
  std::string lastScreenshot_;
  Stats stats_;
  // A hiccup of the sound at this refresh, for the trace.
  struct AudioHiccup {
    bool pending = false;
    bool underrun = false;
    std::uint64_t dropped = 0;
    double at = 0;
  } hiccup_;
};

// The next screenshot name in directory: amber-horizon-NNNN.png, one past the
// highest number already there (0001 in an empty directory).
std::string NextScreenshotPath(const std::string& directory);

}  // namespace amber::host
