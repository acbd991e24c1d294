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
  deviceBuffer_ = have.samples;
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
  return true;
}

void AudioOut::close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  started_ = false;
}

std::size_t AudioOut::queuedSamples() const {
  if (device_ == 0) return 0;
  return SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t);
}

void AudioOut::queueSilence(std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(count, silence_.size());
    SDL_QueueAudio(device_, silence_.data(), static_cast<Uint32>(n * sizeof(std::int16_t)));
    padded_ += n;
    queuedTotal_ += n;
    count -= n;
  }
}

void AudioOut::startEstimate() {
  estimateWall_ = WallNanos();
  estimatePlayed_ = queuedTotal_ - queuedSamples();
}

double AudioOut::speedFor(std::size_t queued) {
  // The device's rate, from what it played since the sound started (after a
  // second, the device taking whole periods no longer matters much).
  const std::int64_t elapsed = WallNanos() - estimateWall_;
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

void AudioOut::play(const std::int16_t* samples, std::size_t count) {
  if (device_ == 0 || count == 0) return;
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
  if (count > 0 && SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(std::int16_t))) == 0)
    queuedTotal_ += count;
  if (!started_) {
    SDL_PauseAudioDevice(device_, 0);
    started_ = true;
  }
}

void AudioOut::restart() {
  if (device_ == 0) return;
  SDL_ClearQueuedAudio(device_);
  started_ = false;
}

void AudioOut::drain(int maxMillis) {
  if (device_ == 0 || !started_) return;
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
