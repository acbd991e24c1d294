#include "platform/host/window/audio_out.h"

#include <cmath>
#include <algorithm>

#include "platform/host/window/alsa_quiet.h"
#include "platform/host/window/pacing.h"

namespace amber::host {
namespace {

std::size_t MillisToSamples(int sampleRate, int millis) {
  return static_cast<std::size_t>(sampleRate) * static_cast<std::size_t>(millis) / 1000;
}

}  // namespace

AudioOut::~AudioOut() { close(); }

bool AudioOut::open(int sampleRate, std::string* error) {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  // 256 frames is about 5 ms at the chip's rate: the device's own share of the latency.
  want.samples = 256;
  want.callback = nullptr;  // queued
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (device_ == 0) {
    if (error) *error = SDL_GetError();
    close();
    return false;
  }
  configure(sdlQueue_, sampleRate, have.samples);
  return true;
}

void AudioOut::configure(AudioDeviceQueue& device, int sampleRate, int deviceBufferSamples) {
  queue_ = &device;
  deviceBuffer_ = deviceBufferSamples;
  sampleRate_ = sampleRate;
  // The queue is fed once a refresh (14-17 ms), about one refresh ahead of the
  // wall clock. Just before a feed it holds the cushion less up to one device
  // period (the device takes whole periods); right after, one refresh more.
  // Above the ceiling it is growing.
  const std::size_t devicePeriod = static_cast<std::size_t>(deviceBuffer_);
  cushion_ = std::max(2 * devicePeriod + MillisToSamples(sampleRate, 2), MillisToSamples(sampleRate, 12));
  // A refresh at the slowest rate (60 Hz), one device period of jitter, 2 ms more.
  ceiling_ = cushion_ + MillisToSamples(sampleRate, 19) + devicePeriod;
  silence_.assign(cushion_, 0);
  fade_ = MillisToSamples(sampleRate, 5);
}

void AudioOut::openOn(AudioDeviceQueue& device, int sampleRate, int deviceBufferSamples) {
  close();
  configure(device, sampleRate, deviceBufferSamples);
}

void AudioOut::close() {
  // The device's thread must be free to end.
  if (queue_ != nullptr) letGo();
  queue_ = nullptr;
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  started_ = false;
  paused_ = false;
  recent_.clear();
  held_.clear();
}

bool AudioOut::SdlQueue::queue(const std::int16_t* samples, std::size_t count) {
  return SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(std::int16_t))) == 0;
}
void AudioOut::SdlQueue::clear() { SDL_ClearQueuedAudio(device_); }
std::size_t AudioOut::SdlQueue::queuedBytes() const { return SDL_GetQueuedAudioSize(device_); }
void AudioOut::SdlQueue::start() { SDL_PauseAudioDevice(device_, 0); }
// The device's thread takes the device's lock for every period it plays;
// holding it keeps the thread waiting there (SDL's queue calls from this
// thread take the same lock, which is recursive).
void AudioOut::SdlQueue::hold() { SDL_LockAudioDevice(device_); }
void AudioOut::SdlQueue::release() { SDL_UnlockAudioDevice(device_); }
std::int64_t AudioOut::SdlQueue::nowNanos() const { return WallNanos(); }

std::size_t AudioOut::queuedSamples() const {
  if (queue_ == nullptr) return 0;
  return queue_->queuedBytes() / sizeof(std::int16_t);
}

bool AudioOut::queueStream(const std::int16_t* samples, std::size_t count) {
  if (!queue_->queue(samples, count)) return false;
  queuedTotal_ += count;
  recent_.insert(recent_.end(), samples, samples + count);
  // Kept: the most the queue can hold and then some; trimmed now and then, not at every feed.
  const std::size_t keep = 2 * (ceiling_ + cushion_);
  if (recent_.size() > 2 * keep) recent_.erase(recent_.begin(), recent_.end() - static_cast<std::ptrdiff_t>(keep));
  return true;
}

void AudioOut::queueSilence(std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(count, silence_.size());
    queueStream(silence_.data(), n);
    padded_ += n;
    count -= n;
  }
}

std::vector<std::int16_t> AudioOut::takeBackUnplayed() {
  const std::size_t unplayed = std::min(queuedSamples(), recent_.size());
  queue_->clear();
  std::vector<std::int16_t> back(recent_.end() - static_cast<std::ptrdiff_t>(unplayed), recent_.end());
  recent_.resize(recent_.size() - unplayed);
  queuedTotal_ -= unplayed;
  return back;
}

void AudioOut::startEstimate() {
  estimateWall_ = queue_->nowNanos();
  estimatePlayed_ = queuedTotal_ - queuedSamples();
}

double AudioOut::speedFor(std::size_t queued) {
  // The device's rate, from what it played since the sound started (after a
  // second, the device taking whole periods no longer matters much).
  const std::int64_t elapsed = queue_->nowNanos() - estimateWall_;
  const std::uint64_t played = queuedTotal_ - queued - estimatePlayed_;
  if (elapsed > 1'000'000'000 && played > 0) {
    const double rate = static_cast<double>(played) / (static_cast<double>(elapsed) * 1e-9 * sampleRate_);
    deviceRate_ = std::clamp(rate, 0.9, 1.1);
  }
  // Then a second to bring the queue back to the middle of its band (before
  // a feed it holds the cushion less up to one device period). The level is
  // smoothed first: it jumps by whole device periods, and the pitch must not.
  smoothedQueue_ += (static_cast<double>(queued) - smoothedQueue_) * 0.1;
  const double target = static_cast<double>(cushion_) - deviceBuffer_ / 2.0;
  return std::clamp(deviceRate_ - (smoothedQueue_ - target) / sampleRate_, 0.9, 1.1);
}

void AudioOut::applyGain(std::int16_t* samples, std::size_t count) {
  if (gain_ == 1.0 && targetGain_ == 1.0) return;
  const double step = fade_ > 0 ? 1.0 / static_cast<double>(fade_) : 1.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (gain_ < targetGain_) gain_ = std::min(targetGain_, gain_ + step);
    else if (gain_ > targetGain_) gain_ = std::max(targetGain_, gain_ - step);
    samples[i] = static_cast<std::int16_t>(std::lround(samples[i] * gain_));
  }
}

void AudioOut::play(const std::int16_t* samples, std::size_t count) {
  if (queue_ == nullptr || count == 0) return;
  if (paused_) {
    // Time is held still; should some come all the same (a refresh stepped
    // through while paused), it plays after what was held.
    held_.insert(held_.end(), samples, samples + count);
    if (held_.size() > ceiling_) held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(ceiling_));
    return;
  }
  std::size_t queued = queuedSamples();
  if (!started_ || queued == 0) {
    // First sound, or the device ran dry (it has been playing silence of its
    // own for who knows how long): start over from a cushion.
    if (started_) ++underruns_;
    if (queued < cushion_) queueSilence(cushion_ - queued);
    queued = std::max(queued, cushion_);
    if (!started_) {
      matcher_.reset();
      startEstimate();
      smoothedQueue_ = static_cast<double>(cushion_);
    }
  }
  stretched_.clear();
  matcher_.process(samples, count, speedFor(queued), stretched_);
  applyGain(stretched_.data(), stretched_.size());
  samples = stretched_.data();
  count = stretched_.size();
  if (queued + count > ceiling_) {
    // Over the ceiling all the same (we were held up): keep the newest
    // samples, as the picture does.
    const std::size_t room = ceiling_ > queued ? ceiling_ - queued : 0;
    const std::size_t drop = count - std::min(count, room);
    dropped_ += drop;
    samples += drop;
    count -= drop;
  }
  if (count > 0) queueStream(samples, count);
  if (!started_) {
    queue_->start();
    started_ = true;
  }
}

void AudioOut::pause() {
  if (queue_ == nullptr || paused_) return;
  paused_ = true;
  held_ = takeBackUnplayed();
  if (!started_) return;
  // The fade: the held samples from the first on, down to silence over 5 ms.
  // Should fewer be held, the last one stands in for those to come.
  const std::int16_t last = !held_.empty() ? held_.back() : !recent_.empty() ? recent_.back() : 0;
  faded_.resize(fade_);
  for (std::size_t i = 0; i < fade_; ++i) {
    const double sample = i < held_.size() ? held_[i] : last;
    const double level = gain_ * static_cast<double>(fade_ - 1 - i) / static_cast<double>(fade_);
    faded_[i] = static_cast<std::int16_t>(std::lround(sample * level));
  }
  // Not part of the stream: the device plays it and nothing counts it.
  if (!faded_.empty()) queue_->queue(faded_.data(), faded_.size());
}

void AudioOut::whilePaused() {
  if (queue_ == nullptr || !paused_ || heldStill_ || !started_ || queuedSamples() > 0) return;
  queue_->hold();
  heldStill_ = true;
}

void AudioOut::letGo() {
  if (!heldStill_) return;
  heldStill_ = false;
  queue_->release();
}

void AudioOut::resume() {
  if (queue_ == nullptr || !paused_) return;
  paused_ = false;
  letGo();
  queue_->clear();
  if (!held_.empty()) queueStream(held_.data(), held_.size());
  held_.clear();
  // The pause says nothing of the device's rate.
  if (started_) startEstimate();
}

void AudioOut::setMuted(bool muted) {
  const double target = muted ? 0.0 : 1.0;
  if (target == targetGain_) return;
  targetGain_ = target;
  if (queue_ == nullptr || paused_ || !muted) return;
  // Muting is heard at once: what the device has not taken yet fades now.
  std::vector<std::int16_t> unplayed = takeBackUnplayed();
  applyGain(unplayed.data(), unplayed.size());
  if (!unplayed.empty()) queueStream(unplayed.data(), unplayed.size());
}

void AudioOut::restart() {
  if (queue_ == nullptr) return;
  queue_->clear();
  letGo();
  started_ = false;
  paused_ = false;
  held_.clear();
  recent_.clear();
}

void AudioOut::drain(int maxMillis) {
  if (queue_ == nullptr || !started_) return;
  const Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(maxMillis);
  while (queuedSamples() > 0 && SDL_GetTicks64() < until) SDL_Delay(2);
}

void RateMatcher::reset() {
  phase_ = 0;
  previous_ = 0;
}

void RateMatcher::process(const std::int16_t* in, std::size_t count, double speed, std::vector<std::int16_t>& out) {
  if (count == 0) return;
  if (speed <= 0) speed = 1;
  const double step = 1.0 / speed;
  const double end = static_cast<double>(count) - 1;
  double p = phase_;
  while (p <= end) {
    const double whole = std::floor(p);
    const double f = p - whole;
    const auto i = static_cast<std::ptrdiff_t>(whole);
    const double a = i < 0 ? previous_ : in[i];
    const double b = in[i + 1 <= static_cast<std::ptrdiff_t>(end) ? i + 1 : i];
    out.push_back(static_cast<std::int16_t>(std::lround(a + (b - a) * f)));
    p += step;
  }
  phase_ = p - static_cast<double>(count);
  previous_ = in[count - 1];
}

}  // namespace amber::host
