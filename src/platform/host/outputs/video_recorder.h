#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/outputs/encoder_process.h"
#include "platform/host/outputs/pipe_pump.h"
#include "platform/host/outputs/recording_target.h"
#include "platform/machine/frame.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

// Records the run as a video file (H.264 and AAC in .mp4, or .mkv) through
// ffmpeg, from the machine's own clock: picture and sound come from the same
// virtual time, so they cannot drift apart however fast the host renders.
//
// The picture is 1280x960 (4:3): every mode is scaled to fill it,
// nearest-neighbour, by ffmpeg. That is exactly twice 640x480, the mode of
// most of the demo, so its pixels stay square and even; 320x200 pixels
// become 4 wide, and each 9-pixel text cell is 16 wide, the same in every
// cell. The frame rate is a constant 60000/1001 (59.94) a second: the rate
// of the 640x480 mode's refreshes, so that each refresh of the vector
// scenes, where single-refresh flashes matter, is one frame of the video,
// and a rate every player and display handles. The 70 Hz modes (text,
// 320x200) lose one refresh in seven, as on a 60 Hz monitor. Output frame
// n, at n * 1001/60000 s from the start of the recording, shows the newest
// refresh at or before that time (black before the first).
//
// The sound goes in as the chip made it, 16-bit mono at 49716 Hz, on a
// second pipe; ffmpeg resamples it for AAC. The recording starts with the
// first sample the machine hands over and ends at the machine's time when
// the run finishes.
class VideoRecorder : public machine::FrontEnd {
 public:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 960;
  static constexpr std::int64_t kRateNumerator = 60000;
  static constexpr std::int64_t kRateDenominator = 1001;

  // Virtual time of output frame n from the start of the recording.
  static constexpr machine::Nanos FrameTime(std::int64_t n) {
    return n * kRateDenominator * machine::kNanosPerSecond / kRateNumerator;
  }

  // Tells whether the host wants the run over (the machine's stop request).
  using StopCheck = std::function<bool()>;

  // Checks the target and starts ffmpeg. Null and *error when the name is
  // unusable or ffmpeg cannot be started. With a stop check, no wait for
  // the encoder outlasts a stop by more than a second: an encoder that has
  // not taken its input or ended by then is killed.
  static std::unique_ptr<VideoRecorder> Start(const std::string& path, std::string* error,
                                              StopCheck stopCheck = {});

  // A recording not finished is abandoned: ffmpeg stopped, no file left.
  ~VideoRecorder() override;

  bool wantsFrame(machine::Nanos t) const override;
  void presentFrame(const machine::Frame& frame) override;
  bool wantsAudio() const override { return true; }
  void audio(const std::int16_t* samples, std::size_t count) override;
  // Completes the encode, still under its scratch name; a run stopped by the
  // host (window closed, a stop signal, the display lost) is abandoned instead.
  void finish(machine::Machine& machine) override;
  // Gives the completed encode its name; or throws it away.
  void commit();
  void discard();

  void collectErrors(std::vector<std::string>& into) const override;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return target_->path(); }
  bool streamed() const { return target_->streamed(); }
  // Virtual time of the recording's start (its first sample and frame 0),
  // once the first refresh or the end of the run has fixed it.
  machine::Nanos startTime() const { return origin_; }
  std::int64_t framesWritten() const { return framesSent_; }

 private:
  VideoRecorder(std::unique_ptr<RecordingTarget> target, std::unique_ptr<EncoderProcess> encoder,
                StopCheck stopCheck);
  bool stopRequested() const { return stopRequested_ && stopRequested_(); }

  void startTimeline(machine::Nanos now);
  void sendFramesBefore(machine::Nanos t);
  void sendSound(const std::int16_t* samples, std::size_t count);
  void fail(const std::string& why);
  void abandon();

  std::unique_ptr<RecordingTarget> target_;
  std::unique_ptr<EncoderProcess> encoder_;
  StopCheck stopRequested_;
  PipePump pump_;

  // The timeline: output frame n is at origin_ + FrameTime(n); the first
  // sample sent is the chip's sample number firstSample_.
  bool timelineStarted_ = false;
  machine::Nanos origin_ = 0;
  std::int64_t firstSample_ = 0;
  std::int64_t samplesSent_ = 0;
  std::vector<std::int16_t> earlySound_;  // sound before the timeline starts

  machine::Frame current_;  // the newest refresh
  bool haveCurrent_ = false;
  bool currentEncoded_ = false;
  std::vector<std::uint8_t> picture_;
  std::vector<std::uint8_t> soundBytes_;
  std::int64_t framesSent_ = 0;

  bool finished_ = false;
  bool completed_ = false;  // the encode is whole, waiting for commit()
  std::string error_;
};

}  // namespace amber::host
