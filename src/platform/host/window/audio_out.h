#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace amber::host {

// The chip's mono 16-bit stream played through an SDL audio device, with only
// a little queued: the queue is topped up once a refresh and held between a
// floor (so the device never starves) and a ceiling (so sound never lags the
// picture by more than about 30 ms). Samples that would overfill it are
// dropped; when it runs dry it restarts with a short cushion of silence.
class AudioOut {
 public:
  AudioOut() = default;
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the default output device for sampleRate Hz mono S16 (SDL converts
  // when the device wants something else). False: no device; play nothing.
  bool open(int sampleRate, std::string* error);
  bool active() const { return device_ != 0; }
  void close();

  void play(const std::int16_t* samples, std::size_t count);
  // Starts again from an empty queue (after the pacing re-anchored).
  void restart();
  // Lets what is queued play out, waiting at most maxMillis.
  void drain(int maxMillis);

  // Samples waiting in SDL's queue (not counting the device's own buffer).
  std::size_t queuedSamples() const;
  std::size_t floorSamples() const { return floor_; }
  std::size_t ceilingSamples() const { return ceiling_; }
  std::uint64_t droppedSamples() const { return dropped_; }
  // Everything put in the queue so far, silence included.
  std::uint64_t queuedTotal() const { return queuedTotal_; }
  std::uint64_t paddedSamples() const { return padded_; }
  int deviceBufferSamples() const { return deviceBuffer_; }

 private:
  void queueSilence(std::size_t count);

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  bool started_ = false;
  int deviceBuffer_ = 0;
  std::size_t floor_ = 0;
  std::size_t cushion_ = 0;
  std::size_t ceiling_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t padded_ = 0;
  std::uint64_t queuedTotal_ = 0;
  std::vector<std::int16_t> silence_;
};

}  // namespace amber::host
