#pragma once
// The player's controls drawn over the window's picture: a timeline across
// its bottom with a mark where each step begins, the time and the length, the
// step's name, a line of notice, and on F1 the list of keys. Text is in the
// PC's own 8x16 character set, scaled with the picture. The host draws it
// over the picture when it presents, so it is never part of a frame, a
// screenshot or a recording.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/common/player_control.h"
#include "platform/host/window/overlay_image.h"
#include "platform/host/window/presenter.h"

namespace amber::host {

class PlayerOverlay {
 public:
  // How long the timeline stays after a seek or a jump, after the mouse last
  // moved, and how long a notice stays.
  static constexpr std::int64_t kShowAfterSeek = 2'000'000'000;
  static constexpr std::int64_t kShowAfterMouse = 2'000'000'000;
  static constexpr std::int64_t kNoticeFor = 3'000'000'000;

  // Shows the timeline until wallNow + duration at least.
  void showUntil(std::int64_t wall);
  // A line for the person watching ("Seeking is off while ..."), for a while.
  void notice(std::string text, std::int64_t wallNow);
  void toggleKeys() { keys_ = !keys_; }

  // The mouse, in the window's drawable pixels.
  void mouseMoved(int x, int y, std::int64_t wallNow);
  void mouseLeft();
  // A press of the button: true when it lands on the timeline, which then
  // follows the mouse until the release.
  bool press(int x, int y, std::int64_t wallNow);
  bool dragging() const { return drag_.has_value(); }
  // The release: the moment of the timeline under the mouse, to seek to.
  std::optional<machine::Nanos> release(int x);
  // The moment of the timeline at x of the drawable (clamped to its ends).
  machine::Nanos timeAt(int x) const;

  // Lays the overlay out over `picture` for the player's state at wallNow;
  // null while nothing is to be shown. The image's generation changes only
  // when its pixels or its place do.
  const OverlayImage* update(const PlayerTimeline& timeline, PixelRect picture, std::int64_t wallNow);
  // Whether the overlay is to be up now (without the player's timeline: a
  // playing run with nothing shown need not be asked for it at every refresh).
  bool wanted(bool paused, std::int64_t wallNow) const;
  // When the overlay next changes of itself (a notice or a spell of showing
  // ends), to wake for; INT64_MAX when nothing is due.
  std::int64_t nextChange(std::int64_t wallNow) const;

 private:
  struct Layout {
    int scale = 1;
    int barX = 0, barY = 0, barWidth = 0, barHeight = 0;  // in drawable pixels
  };
  void draw(const PlayerTimeline& timeline, PixelRect picture, std::int64_t wallNow);

  std::int64_t showUntil_ = 0;
  std::int64_t mouseUntil_ = 0;
  std::string notice_;
  std::int64_t noticeUntil_ = 0;
  bool keys_ = false;
  std::optional<int> hoverX_;
  std::optional<int> drag_;  // x of the mouse while the button is held on the timeline
  machine::Nanos length_ = 0;
  Layout layout_;
  OverlayImage image_;
  std::string drawn_;  // what the image shows, summed up, to tell a change
  bool shown_ = false;
};

}  // namespace amber::host
