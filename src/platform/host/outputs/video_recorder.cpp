#include "platform/host/outputs/video_recorder.h"

#include <sched.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <thread>
#include <string>

#include "platform/host/outputs/picture_stream.h"
#include "platform/machine/opl_chip.h"

namespace amber::host {
namespace {

using machine::Nanos;
constexpr std::int64_t kRate = machine::OplChip::kSampleRate;

// The chip's sample numbering: sample k sits at k / kRate seconds, and a render
// up to time t ends just before the sample at or after t.
std::int64_t SampleIndex(Nanos t) {
  if (t <= 0) return 0;
  return t / machine::kNanosPerSecond * kRate + t % machine::kNanosPerSecond * kRate / machine::kNanosPerSecond;
}

// A span of virtual time in the picture stream's ticks, rounded down.
std::int64_t Ticks(Nanos span) {
  if (span <= 0) return 0;
  return span / machine::kNanosPerSecond * PictureStream::kTicksPerSecond +
         span % machine::kNanosPerSecond * PictureStream::kTicksPerSecond / machine::kNanosPerSecond;
}

Nanos SampleTime(std::int64_t k) {
  const std::int64_t seconds = k / kRate;
  const std::int64_t rest = k % kRate;
  return seconds * machine::kNanosPerSecond + (rest * machine::kNanosPerSecond + kRate - 1) / kRate;
}

// A few pictures: enough to carry the picture through ffmpeg's opening of
// the sound input and its encoder's delay.
constexpr std::size_t kQueueLimit = std::size_t{24} << 20;

// The held frame at the end shows from one frame of the 640x480 mode's rate
// before the end, the length ffmpeg gives a video's last frame.
constexpr Nanos kLastFrameLength = 1001 * machine::kNanosPerSecond / 60000;

// ffmpeg's reader of our picture stream marks every raw picture as a
// keyframe, so the encoder cannot learn from it which ones should be. The
// timestamp says it instead: a picture that should start a keyframe has an
// odd number of microseconds, every other picture an even one, and the
// encoder is told to make a keyframe of each frame at an odd microsecond
// (the first frame, at 0, is one anyway). It moves a frame by at most a
// microsecond.
constexpr const char* kKeyframeRule = "expr:eq(mod(round(t*1000000),2),1)";
static_assert(PictureStream::kTicksPerSecond == 1000000, "the keyframe rule counts microseconds");

// An encode that failed leaves ffmpeg this long to end by itself (and say
// why) before it is killed; while a stop is under way, this much at most.
constexpr std::chrono::milliseconds kEncoderGrace{5000};
constexpr std::chrono::milliseconds kStopGrace{1000};

// The cores this process may run on (as taskset or a container limit it).
unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

// More frame threads than this only make x264 wait on each other without
// encoding any faster.
unsigned EncoderThreads() { return std::clamp(UsableCores(), 2u, 8u); }

std::vector<std::string> EncoderArguments(const RecordingTarget& target) {
  std::vector<std::string> a = {
      // Every error is fatal (a write error would otherwise still end with
      // status 0), and only errors are printed.
      "ffmpeg", "-nostdin", "-hide_banner", "-nostats", "-loglevel", "error", "-xerror",
      // The pictures, on standard input; their track says all there is to
      // know, so nothing is read ahead to probe it.
      "-thread_queue_size", "16", "-probesize", "32", "-f", PictureStream::kEncoderFormat, "-i", "pipe:0",
      // The sound, on descriptor 3: raw, so there is nothing to probe for.
      "-thread_queue_size", "256", "-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar", std::to_string(kRate), "-ac", "1", "-i", "pipe:3",
      "-map", "0:v:0", "-map", "1:a:0",
      // Each picture at its own time, none repeated or dropped, timed to the
      // microsecond; the pictures are already in the encoder's format and
      // size, so ffmpeg converts nothing.
      "-fps_mode", "passthrough", "-enc_time_base", "-1", "-force_key_frames", kKeyframeRule,
      // The fastest preset, at a constant quantiser: a rate factor would have
      // x264 make a half-size copy of every frame to judge it, a fifth of the
      // encode's time. At 22 text and pixel edges stay clean.
      "-c:v", "libx264", "-preset", "ultrafast", "-qp", "22", "-threads", std::to_string(EncoderThreads()),
      "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
      "-c:a", "aac", "-b:a", "192k", "-ar", "48000"};
  if (target.container() == RecordingTarget::Container::Mp4) {
    a.insert(a.end(), {"-movflags", target.streamed() ? "frag_keyframe+empty_moov" : "+faststart", "-f", "mp4"});
  } else {
    a.insert(a.end(), {"-f", "matroska"});
  }
  a.insert(a.end(), {"-y", target.encoderOutput()});
  return a;
}

}  // namespace

std::unique_ptr<VideoRecorder> VideoRecorder::Start(const std::string& path, std::string* error,
                                                    GiveUpCheck givenUp) {
  std::unique_ptr<RecordingTarget> target = RecordingTarget::Open(path, error);
  if (!target) return nullptr;
  std::string why;
  std::unique_ptr<EncoderProcess> encoder = EncoderProcess::Spawn(EncoderArguments(*target), &why);
  if (!encoder) {
    if (error) *error = "cannot record to " + path + ": " + why + " (recording needs ffmpeg)";
    return nullptr;
  }
  return std::unique_ptr<VideoRecorder>(
      new VideoRecorder(std::move(target), std::move(encoder), std::move(givenUp)));
}

VideoRecorder::VideoRecorder(std::unique_ptr<RecordingTarget> target, std::unique_ptr<EncoderProcess> encoder,
                             GiveUpCheck giveUpCheck)
    : target_(std::move(target)),
      encoder_(std::move(encoder)),
      givenUp_(std::move(giveUpCheck)),
      pump_(encoder_->stdinFd(), encoder_->fd3()) {
  // Enough to carry the picture through ffmpeg's opening of the sound input
  // and its encoder's delay (a few dozen frames); more would only let the
  // machine run further ahead of the encode.
  pump_.setQueueLimit(kQueueLimit);
  // ffmpeg that has run into an error may stop reading without ending;
  // look at it whenever a write has waited a while. A recording given up
  // while the encoder is not taking its input ends the wait too.
  pump_.setTroubleCheck(
      [this] {
        if (givenUp()) return std::string("the run was stopped while the encoder was not taking its input");
        return encoder_->inTrouble() ? std::string("ffmpeg stopped taking input") : std::string();
      },
      std::chrono::milliseconds(100));
  std::vector<std::uint8_t> header;
  PictureStream::Header(kWidth, kHeight, header);
  if (!pump_.sendPicture(header.data(), header.size())) fail(pump_.error());
}

VideoRecorder::~VideoRecorder() {
  if (!finished_) abandon();
  target_->discard();
}

void VideoRecorder::collectErrors(std::vector<std::string>& into) const {
  CollectFileErrors(error_, target_->file(), into);
}

bool VideoRecorder::wantsFrame(Nanos /*t*/) const { return !finished_ && ok(); }

void VideoRecorder::startTimeline(Nanos now) {
  // The sound handed over so far ends at `now`; it fixes where sample 0 and
  // frame 0 of the recording lie.
  timelineStarted_ = true;
  firstSample_ = SampleIndex(now) - static_cast<std::int64_t>(earlySound_.size());
  if (firstSample_ < 0) firstSample_ = 0;
  origin_ = SampleTime(firstSample_);
  if (!earlySound_.empty()) sendSound(earlySound_.data(), earlySound_.size());
  earlySound_.clear();
  earlySound_.shrink_to_fit();
}

void VideoRecorder::presentFrame(const machine::Frame& frame) {
  if (finished_ || !ok()) return;
  if (!timelineStarted_) {
    if (earlySound_.empty()) {
      // No sound has come (nothing synthesises it): start one refresh back.
      const auto period = static_cast<Nanos>(std::llround(1e9 / frame.refreshHz));
      timelineStarted_ = true;
      firstSample_ = SampleIndex(frame.time > period ? frame.time - period : 0);
      origin_ = SampleTime(firstSample_);
    } else {
      startTimeline(frame.time);
    }
  }
  // Black from the start of the video until the first refresh.
  if (framesSent_ == 0 && Ticks(frame.time - origin_) > 0) {
    sendPicture(origin_, true);
    ++heldFrames_;
  }
  const RecordingPicture::Change change = picture_.show(frame);
  if (change == RecordingPicture::Change::None && framesSent_ > 0) {
    // A still keeps both of ffmpeg's inputs moving.
    if (Ticks(frame.time - origin_) - lastTicks_ >= Ticks(kRepeatStillEvery)) {
      sendPicture(frame.time, false);
      ++repeatedFrames_;
    }
    return;
  }
  sendPicture(frame.time, change == RecordingPicture::Change::NewScene || framesSent_ == 0);
}

void VideoRecorder::sendPicture(Nanos t, bool keyframe) {
  if (!ok()) return;
  // The first frame is at 0, where ffmpeg counts time from (and is a
  // keyframe whatever its mark).
  std::int64_t ticks = framesSent_ == 0 ? 0 : Ticks(t - origin_);
  if (framesSent_ > 0) {
    if (ticks <= lastTicks_) ticks = lastTicks_ + 1;
    if ((ticks % 2 == 1) != keyframe) ++ticks;
  }
  pictureHead_.clear();
  PictureStream::PictureHead(ticks, picture_.size(), pictureHead_);
  if (!pump_.sendPicture(pictureHead_.data(), pictureHead_.size()) ||
      !pump_.sendPicture(picture_.data(), picture_.size())) {
    fail(pump_.error());
    return;
  }
  lastTicks_ = ticks;
  ++framesSent_;
}

void VideoRecorder::audio(const std::int16_t* samples, std::size_t count) {
  if (finished_ || !ok()) return;
  if (!timelineStarted_) {
    earlySound_.insert(earlySound_.end(), samples, samples + count);
    return;
  }
  sendSound(samples, count);
}

void VideoRecorder::sendSound(const std::int16_t* samples, std::size_t count) {
  soundBytes_.resize(count * 2);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(soundBytes_.data(), samples, count * 2);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const auto v = static_cast<std::uint16_t>(samples[i]);
      soundBytes_[2 * i] = static_cast<std::uint8_t>(v);
      soundBytes_[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  if (!pump_.sendSound(soundBytes_.data(), soundBytes_.size())) {
    fail(pump_.error());
    return;
  }
  samplesSent_ += static_cast<std::int64_t>(count);
}

void VideoRecorder::finish(machine::Machine& machine) {
  if (finished_) return;
  if (!ok()) {
    finished_ = true;
    return;
  }
  if (givenUp()) {
    abandon();
    return;
  }
  const Nanos end = machine.now();
  // The sound after the last refresh, which the machine hands over only at
  // refreshes.
  if (machine.presenting() && machine.fm().synthesis()) {
    std::vector<std::int16_t> tail;
    machine.fm().renderUntil(end, tail);
    if (!tail.empty()) audio(tail.data(), tail.size());
  }
  if (!timelineStarted_) startTimeline(end);
  // Silence where no sound was made, so both streams last as long as the run.
  const std::int64_t soundWanted = SampleIndex(end) - firstSample_;
  if (ok() && samplesSent_ < soundWanted) {
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(soundWanted - samplesSent_), 0);
    sendSound(silence.data(), silence.size());
  }
  // The last picture held to the end.
  if (framesSent_ == 0 || Ticks(end - kLastFrameLength - origin_) > lastTicks_ + 1) {
    sendPicture(std::max(origin_, end - kLastFrameLength), framesSent_ == 0);
    ++heldFrames_;
  }
  finished_ = true;
  if (!ok()) return;
  // The pictures first: the encoder may read the last of the sound only
  // once they have ended.
  if (!pump_.drainPictures()) {
    fail(pump_.error());
    return;
  }
  encoder_->closePictureInput();
  pump_.pictureInputClosed();
  if (!pump_.drain()) {
    fail(pump_.error());
    return;
  }
  encoder_->closeInputs();
  std::string why;
  const bool exited = encoder_->wait(&why, std::nullopt, givenUp_, kStopGrace);
  // Given up while ffmpeg finished: whatever it made is thrown away.
  if (givenUp()) {
    abandon();
    return;
  }
  // ffmpeg prints only errors; one that it printed and still ended well
  // after is an error too.
  if (exited && !encoder_->errorOutputTail().empty()) why = "ffmpeg reported: " + encoder_->errorOutputTail();
  if (!exited || !why.empty()) {
    error_ = "recording " + target_->path() + ": " + why;
    target_->discard();
    return;
  }
  completed_ = true;
}

void VideoRecorder::pendingPaths(std::vector<std::string>& into) const {
  if (ok() && !streamed() && !kept_) into.push_back(target_->path());
}

void VideoRecorder::commit() {
  if (!ok() || kept_) return;
  if (!completed_) {
    error_ = "recording " + target_->path() + ": " +
             (abandoned_ ? "the recording was given up before it was whole" : "the recording was not finished");
    abandon();
    return;
  }
  completed_ = false;
  // The file's own message names it.
  if (!target_->commit(&error_)) return;
  kept_ = true;
}

void VideoRecorder::discard() {
  if (!finished_) abandon();
  completed_ = false;
  target_->discard();
}

void VideoRecorder::fail(const std::string& why) {
  if (!error_.empty()) return;
  // When ffmpeg has failed, what it says is the reason; the broken pipe is
  // only how we noticed.
  encoder_->closeInputs();
  std::string encoderSays;
  const bool encoderWell =
      encoder_->wait(&encoderSays, givenUp() ? kStopGrace : kEncoderGrace, givenUp_, kStopGrace);
  // A stop is its own reason: the encoder was only made to go.
  const bool useOurs = encoderWell || encoderSays.empty() || givenUp();
  error_ = "recording " + target_->path() + ": " + (useOurs ? why : encoderSays);
  target_->discard();
}

void VideoRecorder::abandon() {
  finished_ = true;
  abandoned_ = true;
  completed_ = false;
  encoder_->kill();
  target_->discard();
}

}  // namespace amber::host
