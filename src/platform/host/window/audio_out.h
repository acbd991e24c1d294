#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/window/audio_device_queue.h"

namespace amber::host {

// Stretches or squeezes a mono stream by a small, changing factor with linear
// interpolation, seamlessly from one chunk to the next: how the chip's sound
// is matched to an audio device whose clock runs a little off the wall clock.
class RateMatcher {
 public:
  // Appends to out about count * speed samples made from in[0..count).
  // speed 1 passes the samples through unchanged.
  void process(const std::int16_t* in, std::size_t count, double speed, std::vector<std::int16_t>& out);
  void reset();

 private:
  double phase_ = 0;     // where the next output sample lies, in input samples from the chunk's start
  double previous_ = 0;  // the last input sample of the chunk before (index -1)
};

// The chip's mono 16-bit stream played through an SDL audio device, with only
// a little queued: the queue is topped up once a refresh and held between
// empty and a ceiling (so sound never lags the picture by more than about
// 30 ms), around a cushion of about 12 ms before each feed. The device's clock is not the wall
// clock: the stream is stretched or squeezed by the rate the device is seen
// to play at, and nudged toward the queue's middle. Should it still overfill,
// samples are dropped; should it run dry, it restarts with a cushion of silence.
//
// Pausing fades out over 5 ms from the first sample the device has not taken
// yet (what it holds in its own buffer, about 5 ms, plays on) and keeps the
// samples not yet played; resuming queues them again, so that the stream goes
// on where it stopped, nothing skipped or doubled. Muting fades out the same
// way and plays silence, with the same timing, until it is undone.
class AudioOut {
 public:
  AudioOut() = default;
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the default output device for sampleRate Hz mono S16 (SDL converts
  // when the device wants something else). False: no device; play nothing.
  bool open(int sampleRate, std::string* error);
  // Plays into `device` instead of an SDL device (the tests' recorder), as
  // if a device with a buffer of deviceBufferSamples had opened.
  void openOn(AudioDeviceQueue& device, int sampleRate, int deviceBufferSamples);
  bool active() const { return queue_ != nullptr; }
  void close();

  void play(const std::int16_t* samples, std::size_t count);
  // Starts again from an empty queue (after the pacing re-anchored).
  void restart();
  // Lets what is queued play out, waiting at most maxMillis.
  void drain(int maxMillis);

  void pause();
  // While paused, now and then: once the fade has played, the device is held
  // still, so that it does not keep waking to play silence.
  void whilePaused();
  void resume();
  bool paused() const { return paused_; }
  void setMuted(bool muted);
  bool muted() const { return targetGain_ == 0; }
  // The fades' length.
  std::size_t fadeSamples() const { return fade_; }

  // Samples waiting in SDL's queue (not counting the device's own buffer).
  std::size_t queuedSamples() const;
  std::size_t cushionSamples() const { return cushion_; }
  std::size_t ceilingSamples() const { return ceiling_; }
  std::uint64_t droppedSamples() const { return dropped_; }
  // Times the queue ran dry after the sound had started.
  std::uint64_t underruns() const { return underruns_; }
  // Everything put in the queue so far, silence included.
  std::uint64_t queuedTotal() const { return queuedTotal_; }
  std::uint64_t paddedSamples() const { return padded_; }
  int deviceBufferSamples() const { return deviceBuffer_; }
  // The device's playing rate as last estimated, as a multiple of its nominal rate.
  double deviceRate() const { return deviceRate_; }

 private:
  // The SDL device's queue, as the seam above.
  class SdlQueue final : public AudioDeviceQueue {
   public:
    explicit SdlQueue(const SDL_AudioDeviceID& device) : device_(device) {}
    bool queue(const std::int16_t* samples, std::size_t count) override;
    void clear() override;
    std::size_t queuedBytes() const override;
    void start() override;
    void hold() override;
    void release() override;
    std::int64_t nowNanos() const override;

   private:
    const SDL_AudioDeviceID& device_;
  };

  void configure(AudioDeviceQueue& device, int sampleRate, int deviceBufferSamples);
  void queueSilence(std::size_t count);
  // Hands samples to the device, remembering them until they have surely played.
  bool queueStream(const std::int16_t* samples, std::size_t count);
  // Takes back from the device what it has not taken yet.
  std::vector<std::int16_t> takeBackUnplayed();
  // The device let go after whilePaused() held it.
  void letGo();
  void applyGain(std::int16_t* samples, std::size_t count);
  void startEstimate();
  double speedFor(std::size_t queued);

  SDL_AudioDeviceID device_ = 0;
  SdlQueue sdlQueue_{device_};
  AudioDeviceQueue* queue_ = nullptr;
  bool subsystem_ = false;
  bool started_ = false;
  int deviceBuffer_ = 0;
  std::size_t cushion_ = 0;
  std::size_t ceiling_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t padded_ = 0;
  std::uint64_t queuedTotal_ = 0;
  std::uint64_t underruns_ = 0;
  std::vector<std::int16_t> silence_;
  std::vector<std::int16_t> stretched_;
  RateMatcher matcher_;
  int sampleRate_ = 0;
  double deviceRate_ = 1.0;
  std::int64_t estimateWall_ = 0;         // when the current estimate began
  std::uint64_t estimatePlayed_ = 0;      // samples played by then
  double smoothedQueue_ = 0;
  // The newest samples handed to the device (at least the ceiling's worth):
  // those it has not taken yet are the queue's tail.
  std::vector<std::int16_t> recent_;
  std::vector<std::int16_t> held_;  // the unplayed samples while paused
  std::vector<std::int16_t> faded_;
  bool paused_ = false;
  bool heldStill_ = false;  // the device held still while paused
  std::size_t fade_ = 0;
  double gain_ = 1.0;
  double targetGain_ = 1.0;
};

}  // namespace amber::host
