#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/common/pacer.h"
#include "platform/host/common/key_decision.h"
#include "platform/host/common/pc_keyboard.h"
#include "platform/host/common/player_control.h"
#include "platform/host/web/page_link.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

// The emulated PC's monitor, speaker and keyboard in a web page. The run is
// suspended at refreshes and handed back to the page (PageLink), so that one
// thread serves both: playing, each refresh waits for the page's clock to
// reach its moment, then becomes the picture on display and its sound goes to
// the speaker; the page draws the newest refresh at each of its own frames.
// Or the run goes free, unpaced, to a chosen virtual time and is held there
// (for tests and tools that want the run's output quickly).
class WebFrontEnd final : public machine::FrontEnd {
 public:
  struct Options {
    bool sound = true;
  };
  struct Stats {
    std::uint64_t shown = 0;  // refreshes that went on display
    std::uint64_t yields = 0;  // times the run handed control to the page
    int reanchors = 0;         // times the pacing gave up on a backlog
  };

  WebFrontEnd(PageLink& page, Options options);

  // From the next refresh on, hold virtual time to the page's clock.
  void playPaced();
  // From the next refresh on, run without pacing until the first refresh
  // after `target`, and hold the run there: the picture on display is then
  // the one of virtual time `target`.
  void runFreeTo(machine::Nanos target);
  bool paced() const { return paced_; }
  // The player whose pause holds the run (null: nothing pauses it).
  void setPlayer(PlayerControl* player) { player_ = player; }
  bool ended() const { return ended_; }

  // A key pressed in the page, by its KeyboardEvent.code and modifiers,
  // decided as every key is (host/common/key_decision): the player's keys
  // go to the player, the break key breaks, any other key the PC has goes
  // into its keyboard buffer. Returns 0 when the key is not the program's
  // (the browser may act on it), 1 when it went to the PC (or was dropped,
  // the player being paused), 2 when the player carried it out, 3 when it
  // asks for the list of keys, 4 for fullscreen (the page's to do), 5 when
  // it went to the PC and the browser may act on it too (a shortcut held
  // with Ctrl, Alt or Meta).
  int keyDown(machine::Machine& machine, std::string_view code, KeyModifiers modifiers);
  // The KeyboardEvent.code of every key the page keeps from the browser
  // while the picture has focus.
  static std::vector<std::string> KeptKeys();

  bool wantsFrame(machine::Nanos t) const override;
  void presentFrame(const machine::Frame& frame) override;
  bool wantsAudio() const override { return options_.sound; }
  void audio(const std::int16_t* samples, std::size_t count) override;
  void reached(machine::Machine& machine, machine::Nanos t) override;
  bool awaitInput(machine::Machine& machine) override;
  void runBegins(machine::Machine& machine) override;
  void finish(machine::Machine& machine) override;

  // The refresh on display (valid once hasShown()), its count, and the same
  // as RGBA pixels at the mode's own size.
  bool hasShown() const { return stats_.shown > 0; }
  const machine::Frame& shown() const { return shown_; }
  std::uint64_t shownCount() const { return stats_.shown; }
  const std::vector<std::uint8_t>& shownRgba();
  // Changes only when the picture on display changes (a refresh that shows
  // what the one before showed keeps it): the page redraws only then.
  std::uint64_t shownPicture() const { return shownPicture_; }
  // Virtual time of the refresh on display.
  machine::Nanos shownTime() const { return shown_.time; }
  const Stats& stats() const { return stats_; }

 private:
  // The refresh at t goes on display and its sound to the page.
  void handOver(machine::Nanos t);
  // While the player is paused: the run waits for the page to ask again.
  void holdWhilePaused(machine::Machine& machine);
  // A turn of the page's event loop when the run has kept it waiting too long.
  void letPageBreathe();
  void yieldUntil(std::int64_t wall);

  // The page must get a turn at least this often, paced or not, or it stops
  // answering (input, drawing, the test hook's promises).
  static constexpr std::int64_t kLongestWithoutPage = 50 * machine::kNanosPerMilli;

  PageLink& page_;
  Options options_;
  PlayerControl* player_ = nullptr;
  Pacer pacer_;
  bool paced_ = false;
  bool ended_ = false;
  machine::Nanos target_ = 0;
  machine::Frame pending_;  // the newest refresh, not yet on display
  bool hasPending_ = false;
  machine::Frame shown_;
  std::vector<std::uint8_t> rgba_;
  std::uint64_t rgbaOf_ = ~std::uint64_t{0};  // shownPicture() the RGBA was made for
  std::uint64_t shownPicture_ = 0;
  std::vector<std::int16_t> sound_;  // this refresh's samples
  std::int64_t lastTurn_ = 0;
  Stats stats_;
};

}  // namespace amber::host
