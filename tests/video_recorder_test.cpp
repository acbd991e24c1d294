// Recording a run as a video with the real ffmpeg: what ffprobe finds in the
// file, picture and sound in step with the machine's clock, every video mode
// filling the picture, and failures that are reported and leave no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/host/common/front_end_fan_out.h"
#include "platform/host/outputs/video_recorder.h"
#include "platform/machine/video_mode.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/spectrum_scene.h"
#include "support/frame_probe.h"
#include "support/media_probe.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using host::VideoRecorder;
using machine::Nanos;
using testing::kFrameSeconds;
using testing::Seconds;


std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The spectrum bars' lower part, which every bar covers whatever its height,
// clear of the base lines and the caption.
constexpr int kBarsTop = 200, kBarsBottom = 225, kBarsLeft = 80, kBarsRight = 360;

bool BarsShown(const machine::Frame& f) {
  if (f.width != 640) return false;
  for (int y = kBarsTop; y <= kBarsBottom; ++y)
    for (int x = kBarsLeft; x <= kBarsRight; ++x)
      if (f.at(x, y) != 0) return true;
  return false;
}

// The same in a decoded picture at 320x240 (half size).
bool BarsShown(const std::vector<std::uint8_t>& luma) {
  int lit = 0;
  for (int y = kBarsTop / 2; y <= kBarsBottom / 2; ++y)
    for (int x = kBarsLeft / 2; x <= kBarsRight / 2; ++x)
      if (luma[static_cast<std::size_t>(y * 320 + x)] > 20) ++lit;
  return lit > 40;
}

struct SpectrumRecording {
  std::string path;
  Nanos start = 0, end = 0;
  Nanos firstBars = -1;  // the first refresh showing bars
  Nanos firstKeyOn = -1;
  bool ok = false;
  std::string error;
};

// The spectrum scene recorded the way a --from run records it: the machine
// first runs unseen for a while, then the scene is shown.
SpectrumRecording RecordSpectrumScene(const fs::path& dir) {
  SpectrumRecording r;
  r.path = (dir / "spectrum.mp4").string();
  fs::copy_file(fs::path(AMBER_BINARY_DIR) / "data" / "DOCGUTFZ.SBI", dir / "DOCGUTFZ.SBI");
  testing::TestPc t;
  machine::Machine& m = t.machine();
  std::unique_ptr<VideoRecorder> recorder = VideoRecorder::Start(r.path, &r.error);
  if (!recorder) return r;
  testing::FrameProbe probe([&](const machine::Frame& f) {
    if (r.firstBars < 0 && BarsShown(f)) r.firstBars = f.time;
  });
  host::FrontEndFanOut fanOut;
  fanOut.add(recorder.get());
  fanOut.add(&probe);
  m.setFrontEnd(&fanOut);
  m.fm().addWriteListener([&](Nanos at, std::uint8_t reg, std::uint8_t val) {
    if (r.firstKeyOn < 0 && reg >= 0xB0 && reg <= 0xB8 && (val & 0x20) != 0 && m.presenting()) r.firstKeyOn = at;
  });

  m.setPresenting(false);
  t.startGraphics();
  Delay(733);
  m.setPresenting(true);
  SpectrumScene();
  r.end = m.now();
  fanOut.finish(m);
  m.setFrontEnd(nullptr);
  recorder->commit();
  r.start = recorder->startTime();
  r.ok = recorder->ok();
  r.error = recorder->error();
  return r;
}

TEST(VideoRecorder, RecordsTheSpectrumSceneWithPictureAndSoundInStep) {
  testing::ScratchDir dir("video");
  const SpectrumRecording r = RecordSpectrumScene(dir.path());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_GE(r.firstBars, 0);
  ASSERT_GE(r.firstKeyOn, 0);
  // The recording starts with the sound of the refresh in which showing began.
  EXPECT_GT(r.start, 700 * machine::kNanosPerMilli);
  EXPECT_LT(r.firstBars - r.start, 200 * machine::kNanosPerMilli);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"DOCGUTFZ.SBI", "spectrum.mp4"}));

  const auto video =
      testing::Probe(r.path, "v:0", "codec_name,width,height,pix_fmt,color_space,color_range,color_primaries,color_transfer");
  EXPECT_EQ(video.at("codec_name"), "h264");
  EXPECT_EQ(video.at("width"), "1280");
  EXPECT_EQ(video.at("height"), "960");
  EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(video.at("color_space"), "bt709");
  EXPECT_EQ(video.at("color_range"), "tv");
  EXPECT_EQ(video.at("color_primaries"), "bt709");
  EXPECT_EQ(video.at("color_transfer"), "bt709");
  const auto sound = testing::Probe(r.path, "a:0", "codec_name,sample_rate,channels");
  EXPECT_EQ(sound.at("codec_name"), "aac");
  EXPECT_EQ(sound.at("sample_rate"), "48000");
  EXPECT_EQ(sound.at("channels"), "1");
  const double duration = std::stod(testing::Probe(r.path, "", "duration").at("duration"));
  EXPECT_NEAR(duration, Seconds(r.end - r.start), kFrameSeconds);

  // Where the bars first show in the file: at the refresh that first showed
  // them.
  const auto pictures = testing::DecodeLuma(r.path, (dir.path() / "picture.raw").string(), 320, 240);
  const auto frames = testing::VideoFrames(r.path);
  ASSERT_EQ(pictures.size(), frames.size());
  const auto shown = std::find_if(pictures.begin(), pictures.end(), [](const auto& p) { return BarsShown(p); });
  ASSERT_NE(shown, pictures.end());
  const double barsInFile = frames[static_cast<std::size_t>(shown - pictures.begin())].time;
  EXPECT_NEAR(barsInFile, Seconds(r.firstBars - r.start), 0.001);

  // Where the first note starts in the file's sound.
  constexpr int kRate = 48000;
  const auto samples = testing::DecodeSound(r.path, (dir.path() / "sound.raw").string(), kRate);
  EXPECT_NEAR(static_cast<double>(samples.size()) / kRate, Seconds(r.end - r.start), kFrameSeconds);
  int peak = 0;
  for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  ASSERT_GT(peak, 1000);
  const auto onset = std::find_if(samples.begin(), samples.end(),
                                  [&](std::int16_t s) { return std::abs(static_cast<int>(s)) > peak / 20; });
  ASSERT_NE(onset, samples.end());
  const double noteInFile = static_cast<double>(onset - samples.begin()) / kRate;
  EXPECT_NEAR(noteInFile, Seconds(r.firstKeyOn - r.start), kFrameSeconds);
  // So, in the file, the note starts within a frame of where the machine put
  // it relative to the bars.
  EXPECT_NEAR(noteInFile - barsInFile, Seconds(r.firstKeyOn - r.firstBars), 2 * kFrameSeconds);
}

// Each mode's picture: filled with green, its first column and first row in
// a light colour, so that the file shows where one source pixel (or text cell)
// ends after scaling.
struct ModeCase {
  const char* name;
  int biosMode;
  int markWidth;   // output columns the first source column (or cell) covers
  int markHeight;  // output rows the first source row (or cell row) covers, about
};

void Paint(machine::Machine& m, int biosMode) {
  machine::VideoAdapter& v = m.video();
  if (biosMode == machine::kModeText80x25) {
    v.setCursor(40, 12);
    for (int row = 0; row < 25; ++row)
      for (int col = 0; col < 80; ++col) v.setCell(col, row, {' ', static_cast<std::uint8_t>(row == 0 || col == 0 ? 0x70 : 0x20)});
    return;
  }
  const int w = biosMode == machine::kMode320x200x256 ? 320 : 640;
  const int h = biosMode == machine::kMode320x200x256 ? 200 : 480;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) v.writePixel(x, y, x == 0 || y == 0 ? 15 : 2);
}

TEST(VideoRecorder, EveryModeFillsThePictureWithWholePixels) {
  const ModeCase cases[] = {
      {"640x480", machine::kMode640x480x16, 2, 2},
      {"320x200", machine::kMode320x200x256, 4, 4},
      {"text", machine::kModeText80x25, 16, 38},
  };
  testing::ScratchDir dir("video-modes");
  const std::string path = (dir.path() / "modes.mkv").string();
  std::string error;
  auto recorder = VideoRecorder::Start(path, &error);
  ASSERT_TRUE(recorder) << error;
  testing::TestPc t;
  machine::Machine& m = t.machine();
  m.setFrontEnd(recorder.get());
  constexpr Nanos kSegment = 400 * machine::kNanosPerMilli;
  std::vector<Nanos> starts, middles;
  for (const ModeCase& c : cases) {
    m.setVideoMode(c.biosMode);
    Paint(m, c.biosMode);
    starts.push_back(m.now());
    middles.push_back(m.now() + kSegment / 2);
    m.advance(kSegment);
  }
  recorder->finish(m);
  m.setFrontEnd(nullptr);
  recorder->commit();
  ASSERT_TRUE(recorder->ok()) << recorder->error();

  const auto pictures = testing::DecodeLuma(path, (dir.path() / "picture.raw").string(), 1280, 960);
  const auto frames = testing::VideoFrames(path);
  ASSERT_EQ(pictures.size(), frames.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ModeCase& c = cases[i];
    SCOPED_TRACE(c.name);
    // Each mode's picture starts with a keyframe.
    const std::size_t first = testing::FrameShownAt(frames, Seconds(starts[i] - recorder->startTime())) + 1;
    ASSERT_LT(first, frames.size());
    EXPECT_TRUE(frames[first].key);
    const std::size_t n = testing::FrameShownAt(frames, Seconds(middles[i] - recorder->startTime()));
    const auto& p = pictures[n];
    auto at = [&](int x, int y) { return static_cast<int>(p[static_cast<std::size_t>(y * 1280 + x)]); };
    // Green (0,170,0) and the light mark (white, or light grey in text mode)
    // lie far apart in brightness; halfway tells them apart.
    constexpr int kGreen = 122;
    const int mark = at(0, 480);
    ASSERT_GT(mark, kGreen + 35);
    const int half = (mark + kGreen) / 2;
    EXPECT_GT(at(c.markWidth - 1, 480), half);
    EXPECT_LT(at(c.markWidth, 480), half);
    EXPECT_GT(at(640, c.markHeight - 2), half);
    EXPECT_LT(at(640, c.markHeight + 2), half);
    // Filled to every edge: no border.
    for (auto [x, y] : {std::pair{1279, 959}, std::pair{1279, 480}, std::pair{640, 959}, std::pair{640, 480}})
      EXPECT_NEAR(at(x, y), kGreen, 30) << x << "," << y;
  }
}

// A picture held still for more than five minutes (a guest showing one
// picture, say), then changed: the recording comes out whole, as long as the
// run, picture and sound alike, with the change at its moment.
TEST(VideoRecorder, RecordsAStillOfMoreThanFiveMinutesWhole) {
  testing::ScratchDir dir("video-still");
  const std::string path = (dir.path() / "still.mp4").string();
  std::string error;
  auto recorder = VideoRecorder::Start(path, &error);
  ASSERT_TRUE(recorder) << error;
  constexpr Nanos kStill = 310 * machine::kNanosPerSecond;
  Nanos changedAt = 0, end = 0;
  {
    testing::TestPc t;
    machine::Machine& m = t.machine();
    m.setFrontEnd(recorder.get());
    m.setVideoMode(machine::kMode640x480x16);
    Paint(m, machine::kMode640x480x16);
    m.advance(kStill);
    changedAt = m.now();
    for (int y = 0; y < 480; ++y) m.video().fillSpan(y, 0, 639, 15);
    m.advance(2 * machine::kNanosPerSecond);
    end = m.now();
    recorder->finish(m);
    m.setFrontEnd(nullptr);
  }
  ASSERT_TRUE(recorder->ok()) << recorder->error();
  recorder->commit();
  ASSERT_TRUE(recorder->kept()) << recorder->error();
  const double length = Seconds(end - recorder->startTime());
  EXPECT_NEAR(std::stod(testing::Probe(path, "", "duration").at("duration")), length, kFrameSeconds);
  constexpr int kRate = 8000;
  const auto samples = testing::DecodeSound(path, (dir.path() / "sound.raw").string(), kRate);
  EXPECT_NEAR(static_cast<double>(samples.size()) / kRate, length, kFrameSeconds);
  const auto frames = testing::VideoFrames(path);
  const auto pictures = testing::DecodeLuma(path, (dir.path() / "picture.raw").string(), 320, 240);
  ASSERT_EQ(pictures.size(), frames.size());
  const double changeInFile = Seconds(changedAt - recorder->startTime());
  // Green before the change, white after it.
  EXPECT_LT(pictures[testing::FrameShownAt(frames, changeInFile - 1.0)][160 * 320 + 160], 200);
  EXPECT_GT(pictures[testing::FrameShownAt(frames, changeInFile + 1.0)][160 * 320 + 160], 200);
}

// Names that cannot be recorded to: refused before the run, with a reason
// that names the problem, and nothing left behind.
TEST(VideoRecorder, RefusesTargetsItCannotWriteAndSaysWhy) {
  struct Case {
    const char* name;
    std::string target;  // relative to the scratch directory
    bool pathWithoutFfmpeg;
    const char* reasonMentions;
  };
  const Case cases[] = {
      {"ffmpeg missing", "a.mp4", true, "ffmpeg"},
      {"no such directory", "missing/a.mp4", false, "missing"},
      {"unknown format", "a.avi", false, ".mp4"},
      {"a directory", "sub.mp4", false, "directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir("video-refused");
    fs::create_directory(dir.path() / "sub.mp4");
    fs::create_directory(dir.path() / "empty-bin");
    std::optional<testing::ScopedEnv> path;
    if (c.pathWithoutFfmpeg) path.emplace("PATH", (dir.path() / "empty-bin").string());
    std::string error;
    const auto recorder = VideoRecorder::Start((dir.path() / c.target).string(), &error);
    EXPECT_FALSE(recorder);
    EXPECT_NE(error.find(c.reasonMentions), std::string::npos) << error;
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"empty-bin", "sub.mp4"}));
  }
}

// Recordings that go wrong once started: the encode fails, the recording is
// given up (a stop before the run's end), or the recorder is dropped
// unfinished. None leaves a file, and only a failure is an error: whoever
// gave the recording up says so.
TEST(VideoRecorder, AFailedOrAbandonedRecordingLeavesNoFile) {
  enum class End { Finish, GiveUp, Drop };
  struct Case {
    const char* name;
    std::string target;  // empty: a file in the scratch directory
    End end;
    const char* reasonMentions;  // null: no error
  };
  const Case cases[] = {
      {"device full", "/dev/full", End::Finish, "No space left on device"},
      {"given up", "", End::GiveUp, nullptr},
      {"dropped unfinished", "", End::Drop, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir("video-failed");
    const std::string target = c.target.empty() ? (dir.path() / "run.mp4").string() : c.target;
    std::string error;
    bool givenUp = false;
    auto recorder = VideoRecorder::Start(target, &error, [&givenUp] { return givenUp; });
    ASSERT_TRUE(recorder) << error;
    {
      testing::TestPc t;
      machine::Machine& m = t.machine();
      m.setFrontEnd(recorder.get());
      m.setVideoMode(machine::kMode640x480x16);
      m.advance(1500 * machine::kNanosPerMilli);
      if (c.end == End::GiveUp) givenUp = true;
      if (c.end != End::Drop) recorder->finish(m);
      m.setFrontEnd(nullptr);
    }
    if (c.end == End::Drop) {
      recorder.reset();
    } else {
      std::vector<std::string> pending;
      recorder->pendingPaths(pending);
      recorder->discard();
      if (c.reasonMentions == nullptr) {
        EXPECT_TRUE(recorder->ok()) << recorder->error();
        EXPECT_EQ(pending, std::vector<std::string>{target}) << "named among the files not written";
      } else {
        EXPECT_FALSE(recorder->ok());
        EXPECT_NE(recorder->error().find(c.reasonMentions), std::string::npos) << recorder->error();
        EXPECT_NE(recorder->error().find(target), std::string::npos) << recorder->error();
      }
    }
    EXPECT_TRUE(FilesIn(dir.path()).empty());
  }
}

}  // namespace
}  // namespace amber
