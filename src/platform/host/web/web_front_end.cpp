#include "platform/host/web/web_front_end.h"

#include <algorithm>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/common/player_keys.h"
#include "platform/host/web/dom_keys.h"
#include "platform/machine/opl_chip.h"

namespace amber::host {

WebFrontEnd::WebFrontEnd(PageLink& page, Options options) : page_(page), options_(options) {
  lastTurn_ = page_.nowNanos();
}

void WebFrontEnd::playPaced() {
  paced_ = true;
  // The clock is picked up afresh from wherever the run stands.
  pacer_.reset();
}

void WebFrontEnd::runFreeTo(machine::Nanos target) {
  paced_ = false;
  target_ = target;
}

int WebFrontEnd::keyDown(machine::Machine& machine, std::string_view code, KeyModifiers modifiers) {
  const auto key = HidKeyOfDomCode(code);
  if (!key) return 0;
  KeyContext context;
  context.surface = KeySurface::Page;
  if (player_ != nullptr) {
    const PlayerTimeline timeline = player_->timeline();
    context.player = true;
    context.paused = timeline.paused;
    context.spaceGoesToPc = timeline.spaceGoesToPc;
  }
  const KeyDecision d = DecideKey(*key, modifiers, context);
  switch (d.role) {
    case KeyRole::Browser: return 0;
    case KeyRole::Break: machine.requestBreak(); return 1;
    case KeyRole::Dropped: return 1;
    case KeyRole::Host: return d.host == HostAction::ShowKeys ? 3 : d.host == HostAction::ToggleFullscreen ? 4 : 0;
    case KeyRole::Player:
      if (player_ != nullptr) CarryOut(*player_, d);
      return 2;
    case KeyRole::Pc: break;
  }
  const auto pcKey = PcKeyFor(*key, modifiers.pc());
  if (!pcKey) return 0;
  // Held keys repeat into the buffer, as the keyboard's typematic repeat did;
  // a full buffer loses the key, as it did.
  machine.keyboard().push(*pcKey);
  // Held with Ctrl, Alt or Meta, a key the PC takes may be a browser's
  // shortcut too (Ctrl+R): the browser acts on it as well.
  return d.keepFromBrowser ? 1 : 5;
}

std::vector<std::string> WebFrontEnd::KeptKeys() {
  std::vector<std::string> codes;
  const std::string all = DomCodesKeptFromBrowser();
  std::size_t at = 0;
  while (at < all.size()) {
    const std::size_t end = std::min(all.find(' ', at), all.size());
    if (end > at) codes.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  return codes;
}

bool WebFrontEnd::wantsFrame(machine::Nanos /*t*/) const { return !ended_; }

void WebFrontEnd::presentFrame(const machine::Frame& frame) {
  pending_ = frame;  // the vectors keep their storage from one refresh to the next
  hasPending_ = true;
}

void WebFrontEnd::audio(const std::int16_t* samples, std::size_t count) {
  sound_.insert(sound_.end(), samples, samples + count);
}

void WebFrontEnd::reached(machine::Machine& machine, machine::Nanos t) {
  if (!machine.presenting()) {
    // Before the first step shown: nothing is shown or sounded, and nothing
    // is paced, but the page still gets its turns.
    hasPending_ = false;
    sound_.clear();
    letPageBreathe();
    return;
  }
  // A free run stops at the first refresh past its target: what is on
  // display then is the picture of the target's moment.
  while (!paced_ && t > target_) {
    page_.hold();
    lastTurn_ = page_.nowNanos();
    ++stats_.yields;
  }
  if (paced_) {
    const std::int64_t now = page_.nowNanos();
    const std::int64_t wake = pacer_.wakeTime(t, now);
    stats_.reanchors = pacer_.reanchors();
    if (wake > now) yieldUntil(wake);
  }
  handOver(t);
  holdWhilePaused(machine);
  letPageBreathe();
}

void WebFrontEnd::holdWhilePaused(machine::Machine& machine) {
  if (player_ == nullptr || !player_->paused() || machine.endRequested()) return;
  machine.notePaused(true);
  while (player_->paused() && !machine.endRequested()) {
    page_.hold();
    ++stats_.yields;
  }
  machine.notePaused(false);
  // The clock is picked up afresh from the moment play resumes: a pause is
  // not a backlog to catch up on.
  pacer_.reset();
  lastTurn_ = page_.nowNanos();
}

void WebFrontEnd::runBegins(machine::Machine& /*machine*/) {
  // A new run is shown from wherever it was sought to; the picture on
  // display stays until its first refresh.
  pacer_.reset();
  hasPending_ = false;
  sound_.clear();
  lastTurn_ = page_.nowNanos();
  // Generations count within one machine: the new run's first picture is new.
  shown_.generation = 0;
}

void WebFrontEnd::handOver(machine::Nanos t) {
  if (hasPending_) {
    const bool samePicture = stats_.shown > 0 && pending_.generation != 0 && pending_.generation == shown_.generation;
    std::swap(pending_, shown_);
    hasPending_ = false;
    ++stats_.shown;
    if (!samePicture) ++shownPicture_;
    page_.frameShown();
  }
  if (!sound_.empty()) {
    // This refresh's samples end where the chip's rendering stopped, at t.
    const std::int64_t end = machine::OplChip::SampleIndexAt(t);
    page_.sound(sound_.data(), sound_.size(), end - static_cast<std::int64_t>(sound_.size()));
    sound_.clear();
  }
}

void WebFrontEnd::letPageBreathe() {
  const std::int64_t now = page_.nowNanos();
  if (now - lastTurn_ >= kLongestWithoutPage) yieldUntil(now);
}

void WebFrontEnd::yieldUntil(std::int64_t wall) {
  page_.sleepUntil(wall);
  lastTurn_ = page_.nowNanos();
  ++stats_.yields;
}

bool WebFrontEnd::awaitInput(machine::Machine& /*machine*/) {
  // Keys typed into the page arrive while the run is handed to the page.
  return !ended_;
}

void WebFrontEnd::finish(machine::Machine& machine) {
  if (ended_) return;
  handOver(machine.now());
  ended_ = true;
  page_.ended();
}

const std::vector<std::uint8_t>& WebFrontEnd::shownRgba() {
  if (rgbaOf_ != shownPicture_) {
    FrameToRgba(shown_, rgba_);
    rgbaOf_ = shownPicture_;
  }
  return rgba_;
}

}  // namespace amber::host
