#include "platform/host/web/web_front_end.h"

#include "platform/host/common/frame_to_rgb.h"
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

bool WebFrontEnd::keyDown(machine::Machine& machine, std::string_view code, PcModifiers modifiers) {
  const auto key = HidKeyOfDomCode(code);
  if (!key) return false;
  const bool breakKey = *key == HidKey::A + ('c' - 'a') || *key == HidKey::Pause || *key == HidKey::Cancel;
  if (modifiers.ctrl && !modifiers.alt && breakKey) {
    machine.requestBreak();
    return true;
  }
  const auto pcKey = PcKeyFor(*key, modifiers);
  if (!pcKey) return false;
  // Held keys repeat into the buffer, as the keyboard's typematic repeat did;
  // a full buffer loses the key, as it did.
  machine.keyboard().push(*pcKey);
  return true;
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
  letPageBreathe();
}

void WebFrontEnd::handOver(machine::Nanos t) {
  if (hasPending_) {
    std::swap(pending_, shown_);
    hasPending_ = false;
    ++stats_.shown;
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
  if (rgbaOf_ != stats_.shown) {
    FrameToRgba(shown_, rgba_);
    rgbaOf_ = stats_.shown;
  }
  return rgba_;
}

}  // namespace amber::host
