/*
 * Lays out the player's timeline band and key list and paints them into an ARGB image for the
 * caller to put over the picture. The mouse, notice and showUntil() calls only record positions
 * and deadlines; update() turns those into a layout, decides whether anything is up, and calls
 * draw() when a text summary of the state differs from the last one painted. Hit tests and
 * timeAt() read the layout and length left by the latest update(), so they answer for what was
 * last laid out. Wall times are passed in; no clock is read here.
 */
#include "platform/host/window/player_overlay.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "platform/host/common/key_decision.h"
#include "platform/machine/bitmap_font.h"

namespace amber::host {
namespace {

// Colours carry alpha in the top byte: B8 here is 184 of 255, about 72 percent.
constexpr std::uint32_t kBand = 0xB8000000;  // black, most of the way opaque
constexpr std::uint32_t kText = 0xFFE8E8E8;
constexpr std::uint32_t kNotice = 0xFFFFD040;
constexpr std::uint32_t kTrack = 0xFF505050;
constexpr std::uint32_t kPlayed = 0xFFFFA820;  // amber
constexpr std::uint32_t kExactMark = 0xFFFFFFFF;
constexpr std::uint32_t kTypicalMark = 0xFF909090;
constexpr std::uint32_t kHover = 0xA0FFFFFF;

// Heights in units of the scale: the band holds a line of text and the bar.
constexpr int kBandHeight = 46;
// Text takes units 5 to 21 and the bar 29 to 35, so the playhead, 4 units taller each way (25 to
// 39), clears the text and stays inside the 46.
constexpr int kTextTop = 5;
constexpr int kBarTop = 29;
constexpr int kBarHeight = 6;
constexpr int kMargin = 8;
constexpr int kKeysColumn = 20;  // characters for the keys, then what they do

// Negative times read 0:00 and fractions are dropped, so 125.9 seconds reads 2:05. Minutes never
// roll over into hours.
std::string Clock(machine::Nanos t) {
  const long long seconds = std::max<long long>(0, t / 1'000'000'000);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

// A canvas over the overlay's pixels, in drawable pixels relative to its corner.
class Canvas {
 public:
  Canvas(OverlayImage& image, int scale) : image_(image), scale_(scale) {}

  // Clips to the image, so callers may pass rectangles that hang over an edge. Pixels are
  // replaced, not blended, alpha included: whatever is drawn last is what shows.
  void fill(int x, int y, int w, int h, std::uint32_t argb) {
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(image_.width, x + w), y1 = std::min(image_.height, y + h);
    for (int yy = y0; yy < y1; ++yy)
      std::fill_n(image_.argb.begin() + static_cast<std::ptrdiff_t>(yy) * image_.width + x0, std::max(0, x1 - x0),
                  argb);
  }
  // Text in the 8x16 character set, `scale` pixels a dot; cut at maxWidth.
  int text(int x, int y, std::string_view s, std::uint32_t argb, int maxWidth = INT_MAX) {
    const machine::BitmapFont& font = machine::Font8x16();
    const int cell = font.width * scale_;
    int drawn = 0;
    for (const char c : s) {
      // Only whole characters are drawn: at scale 2 a cell is 16 pixels, so a maxWidth of 40 takes
      // two. A negative maxWidth draws nothing.
      if (drawn + cell > maxWidth) break;
      for (int row = 0; row < font.height; ++row) {
        const std::uint8_t bits = font.row(static_cast<unsigned char>(c), row);
        for (int col = 0; col < font.width; ++col)
          if (bits & (0x80 >> col)) fill(x + drawn + col * scale_, y + row * scale_, scale_, scale_, argb);
      }
      drawn += cell;
    }
    return drawn;
  }
  int textWidth(std::string_view s) const { return static_cast<int>(s.size()) * machine::Font8x16().width * scale_; }

 private:
  OverlayImage& image_;
  int scale_;
};

}  // namespace

// An earlier deadline never shortens a later one already set.
void PlayerOverlay::showUntil(std::int64_t wall) { showUntil_ = std::max(showUntil_, wall); }

void PlayerOverlay::notice(std::string text, std::int64_t wallNow) {
  notice_ = std::move(text);
  noticeUntil_ = wallNow + kNoticeFor;
}

void PlayerOverlay::mouseMoved(int x, int y, std::int64_t wallNow) {
  mouseUntil_ = wallNow + kShowAfterMouse;
  // The bar is 6 units high but answers to the mouse 8 units above and below: at scale 2 with barY
  // 900, rows 884 to 927 count.
  const bool overBar = y >= layout_.barY - 8 * layout_.scale && y < layout_.barY + (kBarHeight + 8) * layout_.scale &&
                       x >= layout_.barX && x < layout_.barX + layout_.barWidth;
  hoverX_ = overBar ? std::optional<int>(x) : std::nullopt;
  // A drag follows x even when the mouse is off the bar; timeAt() clamps it to the ends.
  if (drag_) drag_ = x;
}

// A drag in progress survives this, and keeps the overlay up through wanted().
void PlayerOverlay::mouseLeft() {
  hoverX_.reset();
  mouseUntil_ = 0;
}

bool PlayerOverlay::press(int x, int y, std::int64_t wallNow) {
  // Must come first: it sets hoverX_ for this very position, which the next line uses as the hit
  // test. A press while the timeline is hidden is refused, but still starts the mouse's spell of
  // showing.
  mouseMoved(x, y, wallNow);
  if (!shown_ || !hoverX_) return false;
  drag_ = x;
  return true;
}

std::optional<machine::Nanos> PlayerOverlay::release(int x) {
  if (!drag_) return std::nullopt;
  drag_.reset();
  return timeAt(x);
}

machine::Nanos PlayerOverlay::timeAt(int x) const {
  // Covers the time before the first update(), when the width is 0, and a width of 1, which would
  // divide by zero below.
  if (layout_.barWidth <= 1) return 0;
  // Dividing by the width less one lets the last pixel reach the full length: with barX 20 and
  // width 101, x 70 gives 0.5 and x 120 gives 1.
  const double f = std::clamp(static_cast<double>(x - layout_.barX) / (layout_.barWidth - 1), 0.0, 1.0);
  return static_cast<machine::Nanos>(f * static_cast<double>(length_));
}

bool PlayerOverlay::wanted(bool paused, std::int64_t wallNow) const {
  return paused || keys_ || drag_ || wallNow < showUntil_ || wallNow < mouseUntil_ ||
         (!notice_.empty() && wallNow < noticeUntil_);
}

// Deadlines already reached are skipped, matching the strict comparisons in wanted(), so a caller
// is not woken again for a spell that is over.
std::int64_t PlayerOverlay::nextChange(std::int64_t wallNow) const {
  std::int64_t next = INT64_MAX;
  for (const std::int64_t at : {showUntil_, mouseUntil_, noticeUntil_})
    if (at > wallNow) next = std::min(next, at);
  return next;
}

const OverlayImage* PlayerOverlay::update(const PlayerTimeline& timeline, PixelRect picture, std::int64_t wallNow) {
  // Dropped before the state is summed up, so a band that stays up for another reason, such as a
  // pause, is redrawn without it.
  if (!notice_.empty() && wallNow >= noticeUntil_) notice_.clear();
  // At least 1, because the playhead and the marks divide by it.
  length_ = std::max<machine::Nanos>(timeline.length, 1);
  Layout& l = layout_;
  l.scale = std::max(1, picture.height / 480);
  l.barX = picture.x + kMargin * l.scale;
  l.barWidth = std::max(1, picture.width - 2 * kMargin * l.scale);
  l.barY = picture.y + picture.height - (kBandHeight - kBarTop) * l.scale;
  l.barHeight = kBarHeight * l.scale;
  shown_ = picture.width > 0 && wanted(timeline.paused, wallNow);
  if (!shown_) return nullptr;

  // What the pixels depend on; drawn again only when it changes.
  std::ostringstream state;
  // Times enter as whole seconds and the playhead as a pixel count, so a playing run is not
  // redrawn at every refresh: an hour across 1200 pixels moves the last term once in 3 seconds.
  // Anything new that draw() shows must be added here, or its change will not appear.
  state << picture.x << ',' << picture.y << ',' << picture.width << 'x' << picture.height << ' '
        << Clock(timeline.now) << '/' << Clock(timeline.length) << ' ' << timeline.step << timeline.stepName
        << (timeline.paused ? " P" : "") << (timeline.muted ? " M" : "") << (keys_ ? " K" : "") << " n:" << notice_
        << " h:" << hoverX_.value_or(-1) << " d:" << drag_.value_or(-1) << " x:"
        << static_cast<long long>(static_cast<double>(timeline.now) / static_cast<double>(length_) * l.barWidth);
  for (const TimelineMark& m : timeline.marks) state << ' ' << m.at / 1'000'000 << (m.exact ? "e" : "");
  if (state.str() != drawn_) {
    drawn_ = state.str();
    draw(timeline, picture, wallNow);
    ++image_.generation;
  }
  return &image_;
}

void PlayerOverlay::draw(const PlayerTimeline& timeline, PixelRect picture, std::int64_t /*wallNow*/) {
  const Layout& l = layout_;
  const int s = l.scale;
  const int bandHeight = kBandHeight * s;

  // The key list, above the band, when asked for: at the band's scale if it
  // fits the picture's width, else at one dot a pixel.
  const auto rows = KeyHelp(KeySurface::Window);
  std::size_t widest = 0;
  for (const KeyHelpRow& r : rows) widest = std::max(widest, r.does.size());
  int keyScale = s;
  // Two cells go to the side margins. If the longest description has 60 characters, the box is 82
  // cells, or 1312 pixels at scale 2; a picture 1280 wide cannot hold that, so the list drops to
  // scale 1.
  const auto keysWidth = [&](int scale) { return (kKeysColumn + static_cast<int>(widest) + 2) * 8 * scale; };
  if (keysWidth(keyScale) > picture.width) keyScale = 1;
  // The extra row is split into 8 dots above the text and 8 below.
  const int keysHeight = keys_ ? (static_cast<int>(rows.size()) + 1) * 16 * keyScale : 0;
  const int gap = keys_ ? 8 * s : 0;
  const int height = std::min(picture.height, bandHeight + gap + keysHeight);

  image_.x = picture.x;
  image_.width = picture.width;
  image_.height = height;
  image_.y = picture.y + picture.height - height;
  // Zero is fully transparent, so the picture shows through the gap and beside the key box.
  image_.argb.assign(static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.height), 0);

  Canvas canvas(image_, s);
  const int bandTop = height - bandHeight;
  canvas.fill(0, bandTop, image_.width, bandHeight, kBand);

  if (keys_) {
    Canvas keys(image_, keyScale);
    const int boxWidth = std::min(picture.width, keysWidth(keyScale));
    const int boxX = (picture.width - boxWidth) / 2;
    const int boxY = std::max(0, bandTop - gap - keysHeight);
    keys.fill(boxX, boxY, boxWidth, keysHeight, kBand);
    int y = boxY + 8 * keyScale;
    for (const KeyHelpRow& r : rows) {
      keys.text(boxX + 8 * keyScale, y, r.keys, kNotice, kKeysColumn * 8 * keyScale);
      keys.text(boxX + (kKeysColumn + 1) * 8 * keyScale, y, r.does, kText,
                boxWidth - (kKeysColumn + 2) * 8 * keyScale);
      y += 16 * keyScale;
    }
  }

  // The line of text: the time and length on the left, the step on the
  // right, a notice (or the time under the mouse) between.
  const int textY = bandTop + kTextTop * s;
  const int margin = kMargin * s;
  std::ostringstream leftText;
  leftText << (timeline.paused ? "Paused  " : "") << Clock(timeline.now) << " / " << Clock(timeline.length)
           << (timeline.muted ? "  sound off" : "");
  const std::string left = leftText.str();
  const int leftWidth = canvas.text(margin, textY, left, kText);
  std::ostringstream rightText;
  if (timeline.step > 0) rightText << timeline.step << ' ' << timeline.stepName;
  const std::string right = rightText.str();
  const int rightWidth = canvas.textWidth(right);
  // Right-aligned, but kept two characters clear of the left text; when that pushes it over, the
  // width limit in the next call cuts it at the margin.
  const int rightX = std::max(margin + leftWidth + 16 * s, image_.width - margin - rightWidth);
  canvas.text(rightX, textY, right, kText, image_.width - margin - rightX);
  std::string middle = notice_;
  // A notice takes precedence over the time, and the drag over the hover, since a drag can go on
  // where there is no hover.
  if (middle.empty() && (hoverX_ || drag_)) middle = Clock(timeAt(drag_ ? *drag_ : *hoverX_));
  if (!middle.empty()) {
    // Leaves two characters free on either side of the middle text.
    const int room = rightX - (margin + leftWidth) - 32 * s;
    const int width = std::min(room, canvas.textWidth(middle));
    const int x = margin + leftWidth + 16 * s + std::max(0, (room - width) / 2);
    if (room > 0) canvas.text(x, textY, middle, notice_.empty() ? kText : kNotice, room);
  }

  // The bar: the track, the part played, a mark at each step's start (white
  // once the run has passed it, grey while it is the typical length), the
  // moment on display, and the mouse's place.
  const int barX = l.barX - picture.x;
  // From drawable to image coordinates; the image's top moves up when the key list is open.
  const int barY = l.barY - image_.y;
  // The inverse of timeAt(), with the same width less one, so a mark lies where a click seeks to
  // it, give or take rounding.
  const auto xOf = [&](machine::Nanos t) {
    const double f = std::clamp(static_cast<double>(t) / static_cast<double>(length_), 0.0, 1.0);
    return barX + static_cast<int>(f * (l.barWidth - 1));
  };
  canvas.fill(barX, barY, l.barWidth, l.barHeight, kTrack);
  // During a drag the playhead shows where the release would seek, not where the run is.
  const int playX = drag_ ? *drag_ - picture.x : xOf(timeline.now);
  canvas.fill(barX, barY, std::max(0, playX - barX), l.barHeight, kPlayed);
  for (const TimelineMark& m : timeline.marks)
    canvas.fill(xOf(m.at), barY - 3 * s, s, l.barHeight + 6 * s, m.exact ? kExactMark : kTypicalMark);
  canvas.fill(playX - s, barY - 4 * s, 3 * s, l.barHeight + 8 * s, kExactMark);
  if (hoverX_ && !drag_) canvas.fill(*hoverX_ - picture.x, barY - 4 * s, s, l.barHeight + 8 * s, kHover);
}

}  // namespace amber::host
