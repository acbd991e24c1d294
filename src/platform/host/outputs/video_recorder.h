#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/common/output_port.h"
#include "platform/host/outputs/encoder_process.h"
#include "platform/host/outputs/pipe_pump.h"
#include "platform/host/outputs/recording_picture.h"
#include "platform/host/outputs/recording_target.h"
#include "platform/machine/frame.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

// Records the run as a video file (H.264 and AAC in .mp4, or .mkv) through
// ffmpeg, from the machine's own clock: picture and sound come from the same
// virtual time, so they cannot drift apart however fast the host renders.
//
// The picture is 1280x960 (4:3), made here (RecordingPicture): every mode
// scaled to fill it in whole output pixels, its colours converted with the
// BT.709 matrix the stream is tagged with. Only the refreshes that change
// the picture go to ffmpeg, each with its own time (PictureStream), so each
// distinct refresh is one frame of the video at its moment, whatever the
// mode's rate (59.94 or 70 Hz), and a still picture costs nothing. A new
// mode or a screen cleared to one colour starts with a keyframe, so nothing
// of the picture before it lingers in the frames that follow.
//
// Besides those, the video holds a frame at its start (black, until the
// first refresh) and the last picture again at its end, so it lasts as long
// as the run: the held frames. A picture that stays longer than ten seconds
// of virtual time is sent again every ten seconds: ffmpeg takes its two
// inputs in the order of their times, so with no new picture it would stop
// reading the sound, and a still of a few minutes would fill every queue.
//
// The sound goes in as the chip made it, 16-bit mono at 49716 Hz, on a
// second pipe; ffmpeg resamples it for AAC. The recording starts with the
// first sample the machine hands over and ends at the machine's time when
// the run finishes.
class VideoRecorder : public machine::FrontEnd, public OutputPort {
 public:
  static constexpr int kWidth = RecordingPicture::kWidth;
  static constexpr int kHeight = RecordingPicture::kHeight;

  // Tells whether the recording has been given up (the run stopped before
  // its end, or stopped again while its files were being finished).
  using GiveUpCheck = std::function<bool()>;

  // Checks the target and starts ffmpeg. Null and *error when the name is
  // unusable or ffmpeg cannot be started. Once `givenUp` says yes, no wait
  // for the encoder lasts more than a second longer (an encoder that has not
  // taken its input or ended by then is killed), and finish() abandons the
  // recording.
  static std::unique_ptr<VideoRecorder> Start(const std::string& path, std::string* error,
                                              GiveUpCheck givenUp = {});

  // A recording not finished is abandoned: ffmpeg stopped, no file left.
  ~VideoRecorder() override;

  bool wantsFrame(machine::Nanos t) const override;
  void presentFrame(const machine::Frame& frame) override;
  bool wantsAudio() const override { return true; }
  void audio(const std::int16_t* samples, std::size_t count) override;
  // Completes the encode up to the machine's time, still under its scratch
  // name; a recording given up is abandoned instead (no file, nothing said:
  // whoever gave it up says so).
  void finish(machine::Machine& machine) override;
  // Gives the completed encode its name; or throws it away.
  void pendingPaths(std::vector<std::string>& into) const override;
  void commit() override;
  void discard() override;
  // Whether commit() put the video in place.
  bool kept() const { return kept_; }

  void collectErrors(std::vector<std::string>& into) const override;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& path() const { return target_->path(); }
  bool streamed() const { return target_->streamed(); }
  // Virtual time of the recording's start (its first sample and frame 0),
  // once the first refresh or the end of the run has fixed it.
  machine::Nanos startTime() const { return origin_; }
  // Frames handed to ffmpeg so far, how many of those were held frames, and
  // how many a still picture sent again.
  std::int64_t framesWritten() const { return framesSent_; }
  std::int64_t heldFrames() const { return heldFrames_; }
  std::int64_t repeatedFrames() const { return repeatedFrames_; }

  // How long a picture goes without being sent again.
  static constexpr machine::Nanos kRepeatStillEvery = 10 * machine::kNanosPerSecond;

 private:
  VideoRecorder(std::unique_ptr<RecordingTarget> target, std::unique_ptr<EncoderProcess> encoder,
                GiveUpCheck giveUpCheck);
  bool givenUp() const { return givenUp_ && givenUp_(); }

  void startTimeline(machine::Nanos now);
  // The picture as it stands, shown from virtual time t on.
  void sendPicture(machine::Nanos t, bool keyframe);
  void sendSound(const std::int16_t* samples, std::size_t count);
  void fail(const std::string& why);
  void abandon();

  std::unique_ptr<RecordingTarget> target_;
  std::unique_ptr<EncoderProcess> encoder_;
  GiveUpCheck givenUp_;
  PipePump pump_;

  // The timeline: the video starts at origin_ (its frame 0 there); the first
  // sample sent is the chip's sample number firstSample_.
  bool timelineStarted_ = false;
  machine::Nanos origin_ = 0;
  std::int64_t firstSample_ = 0;
  std::int64_t samplesSent_ = 0;
  std::vector<std::int16_t> earlySound_;  // sound before the timeline starts

  RecordingPicture picture_;
  std::vector<std::uint8_t> pictureHead_;
  std::vector<std::uint8_t> soundBytes_;
  std::int64_t framesSent_ = 0;
  std::int64_t heldFrames_ = 0;
  std::int64_t repeatedFrames_ = 0;
  std::int64_t lastTicks_ = -1;  // the time of the last frame sent, in the picture stream's ticks

  bool finished_ = false;
  bool completed_ = false;  // the encode is whole, waiting for commit()
  bool abandoned_ = false;
  bool kept_ = false;
  std::string error_;
};

}  // namespace amber::host
