// The window's sound output, on a recorder in place of the sound device:
// what it hands over when paused and resumed, and when muted, against the
// same stream played straight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/host/window/audio_device_queue.h"
#include "platform/host/window/audio_out.h"
#include "platform/machine/opl_chip.h"

namespace amber {
namespace {

constexpr int kRate = machine::OplChip::kSampleRate;
constexpr std::size_t kRefresh = 829;  // samples in a 59.94 Hz refresh

// A sound device that plays from its queue only when told, and keeps what it played.
class RecordingDevice final : public host::AudioDeviceQueue {
 public:
  bool queue(const std::int16_t* samples, std::size_t count) override {
    queue_.insert(queue_.end(), samples, samples + count);
    return true;
  }
  void clear() override { queue_.clear(); }
  std::size_t queuedBytes() const override { return queue_.size() * sizeof(std::int16_t); }
  void start() override { started = true; }
  void hold() override { held = true; }
  void release() override { held = false; }
  std::int64_t nowNanos() const override { return 0; }

  // The device takes n samples (silence when its queue is dry); held still,
  // it takes nothing (and is heard as silence).
  void playFor(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!started || held) {
        played.push_back(0);
        continue;
      }
      played.push_back(queue_.empty() ? 0 : queue_.front());
      if (!queue_.empty()) queue_.pop_front();
    }
  }

  bool started = false;
  bool held = false;
  std::vector<std::int16_t> played;

 private:
  std::deque<std::int16_t> queue_;
};

// A note of 437.7 Hz, as the chip makes one, refresh by refresh.
std::vector<std::int16_t> Note(std::size_t refresh) {
  std::vector<std::int16_t> out(kRefresh);
  for (std::size_t i = 0; i < kRefresh; ++i) {
    const double t = static_cast<double>(refresh * kRefresh + i) / kRate;
    out[i] = static_cast<std::int16_t>(std::lround(9000 * std::sin(2 * M_PI * 437.7 * t)));
  }
  return out;
}

// Plays refreshes [from, to) of the note, the device taking one refresh after each.
void Feed(host::AudioOut& out, RecordingDevice& device, std::size_t from, std::size_t to) {
  for (std::size_t r = from; r < to; ++r) {
    const auto samples = Note(r);
    out.play(samples.data(), samples.size());
    device.playFor(kRefresh);
  }
}

int LargestStep(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int largest = 0;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
    largest = std::max(largest, std::abs(s[i] - s[i - 1]));
  return largest;
}

TEST(AudioOut, PauseFadesOutIn5msAndResumeGoesOnWithTheStraightStream) {
  RecordingDevice straightDevice, pausedDevice;
  host::AudioOut straight, paused;
  straight.openOn(straightDevice, kRate, 256);
  paused.openOn(pausedDevice, kRate, 256);
  ASSERT_EQ(paused.fadeSamples(), static_cast<std::size_t>(kRate / 200)) << "5 ms";

  Feed(straight, straightDevice, 0, 60);
  Feed(paused, pausedDevice, 0, 30);
  const std::size_t at = pausedDevice.played.size();  // the first sample the device had not taken
  ASSERT_GT(paused.queuedSamples(), 0u);
  paused.pause();
  constexpr std::size_t kPauseLength = 3000;
  pausedDevice.playFor(kPauseLength / 2);
  paused.whilePaused();  // the fade has played: the device is held still
  EXPECT_TRUE(pausedDevice.held);
  pausedDevice.playFor(kPauseLength / 2);
  paused.resume();
  EXPECT_FALSE(pausedDevice.held);
  Feed(paused, pausedDevice, 30, 60);

  const auto& s = straightDevice.played;
  const auto& p = pausedDevice.played;
  ASSERT_EQ(p.size(), s.size() + kPauseLength);
  // Before the pause and after it, the straight stream, sample for sample.
  for (std::size_t i = 0; i < at; ++i) ASSERT_EQ(p[i], s[i]) << "before the pause, sample " << i;
  for (std::size_t i = at; i < s.size(); ++i) ASSERT_EQ(p[i + kPauseLength], s[i]) << "after the pause, sample " << i;

  // The pause itself: the stream from `at` on, faded to silence over 5 ms,
  // in steps no larger than the note's own.
  const std::size_t fade = paused.fadeSamples();
  const std::vector<std::int16_t> pause(p.begin() + static_cast<std::ptrdiff_t>(at - 1),
                                        p.begin() + static_cast<std::ptrdiff_t>(at + kPauseLength));
  const int noteStep = LargestStep(s, 0, s.size());
  EXPECT_LE(LargestStep(pause, 0, pause.size()), noteStep);
  for (std::size_t i = fade; i < kPauseLength; ++i) ASSERT_EQ(p[at + i], 0) << "silent after the fade, " << i;
  double previousRatio = 1.0;
  for (std::size_t i = 0; i < fade; ++i) {
    const int straightSample = s[at + i];
    const int faded = p[at + i];
    ASSERT_LE(std::abs(faded), std::abs(straightSample)) << i;
    if (std::abs(straightSample) < 2000) continue;
    EXPECT_GE(faded * straightSample, 0) << "the same wave, quieter, at " << i;
    const double ratio = static_cast<double>(faded) / straightSample;
    EXPECT_LE(ratio, previousRatio + 0.01) << i;
    previousRatio = ratio;
    // Still heard through most of the 5 ms: not cut short.
    if (i < fade * 3 / 4) {
      EXPECT_GT(ratio, 0.2) << i;
    }
  }
}

TEST(AudioOut, MutingFadesWhatTheDeviceHasNotTakenAndUnmutingComesBack) {
  RecordingDevice device;
  host::AudioOut out;
  out.openOn(device, kRate, 256);
  Feed(out, device, 0, 20);
  const std::size_t at = device.played.size();
  out.setMuted(true);
  EXPECT_TRUE(out.muted());
  Feed(out, device, 20, 40);
  const std::size_t fade = out.fadeSamples();
  const auto& p = device.played;
  EXPECT_LE(LargestStep(p, at - 1, at + fade), LargestStep(p, 0, at));
  for (std::size_t i = at + fade; i < p.size(); ++i) ASSERT_EQ(p[i], 0) << "muted, sample " << i;

  // Sound on again: the queued silence plays out, then the note is back at
  // its full level, with the same timing as before (nothing piled up).
  out.setMuted(false);
  const std::size_t unmuted = p.size();
  const std::size_t queuedBefore = out.queuedSamples();
  Feed(out, device, 40, 60);
  EXPECT_LE(out.queuedSamples(), out.ceilingSamples());
  EXPECT_NEAR(static_cast<double>(out.queuedSamples()), static_cast<double>(queuedBefore), kRefresh);
  int loudest = 0;
  for (std::size_t i = unmuted + 10 * kRefresh; i < p.size(); ++i) loudest = std::max(loudest, std::abs(int{p[i]}));
  EXPECT_GT(loudest, 8500);
  EXPECT_LE(LargestStep(p, unmuted, p.size()), LargestStep(p, 0, at) + 40);
}

}  // namespace
}  // namespace amber
