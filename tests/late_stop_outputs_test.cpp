// A stop that comes after the program has ended (while the last screen is
// held, or while the files are finished) only cuts the run short: every
// output is finished where the stop came and kept. Given up (a second stop
// while they are finished), they are thrown away and named as not written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/outputs/output_set.h"
#include "platform/machine/video_mode.h"
#include "support/case_names.h"
#include "support/media_probe.h"
#include "support/private_display.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::kNanosPerMilli;

struct LateStopCase {
  const char* name;
  bool givenUp;  // a second stop came while the files were finished
};

class LateStop : public ::testing::TestWithParam<LateStopCase> {};

TEST_P(LateStop, KeepsEveryOutputUnlessTheyAreGivenUp) {
  const LateStopCase& c = GetParam();
  const bool record = testing::ProgramOnPath("ffmpeg").has_value();
  testing::ScratchDir dir("late-stop");
  host::OutputRequest request;
  request.wavPath = (dir.path() / "a.wav").string();
  request.tracePath = (dir.path() / "t.jsonl").string();
  request.screenshots = {{500 * kNanosPerMilli, (dir.path() / "s.png").string()}};
  if (record) request.recordPath = (dir.path() / "r.mp4").string();

  testing::TestPc t;
  machine::Machine& m = t.machine();
  host::OutputSet outputs(m, t.pc().runtime(), {}, request);
  ASSERT_EQ(host::ErrorsOf(outputs), std::vector<std::string>{});
  bool givenUp = false;
  outputs.giveUpWhen([&givenUp] { return givenUp; });
  m.setFrontEnd(&outputs);
  m.setVideoMode(machine::kMode640x480x16);
  for (int y = 0; y < 480; y += 2) m.video().fillSpan(y, 0, 639, 9);
  m.advance(1500 * kNanosPerMilli);
  // The stop, once the program has ended: the run goes no further.
  m.requestTermination();
  m.beginShutdown();
  const machine::Nanos stoppedAt = m.now();
  givenUp = c.givenUp;
  outputs.finish(m);
  m.setFrontEnd(nullptr);
  outputs.conclude(!c.givenUp);

  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir.path())) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  const std::vector<std::string> errors = host::ErrorsOf(outputs);
  if (c.givenUp) {
    EXPECT_EQ(files, std::vector<std::string>{});
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.front());
    EXPECT_NE(errors[0].find("nothing was written to"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("a.wav"), std::string::npos) << errors[0];
    if (record) {
      EXPECT_NE(errors[0].find("r.mp4"), std::string::npos) << errors[0];
    }
    EXPECT_EQ(outputs.keptRecording(), "");
    return;
  }
  EXPECT_EQ(errors, std::vector<std::string>{});
  std::vector<std::string> wanted = {"a.wav", "s.png", "t.jsonl"};
  if (record) wanted.insert(wanted.begin() + 1, "r.mp4");
  EXPECT_EQ(files, wanted);
  if (!record) return;
  EXPECT_EQ(outputs.keptRecording(), request.recordPath);
  // The recording ends where the stop came.
  const double duration = std::stod(testing::Probe(request.recordPath, "", "duration").at("duration"));
  EXPECT_NEAR(duration, testing::Seconds(stoppedAt), 2 * testing::kFrameSeconds);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateStop,
                         ::testing::Values(LateStopCase{"OneStopAfterTheEnd", false},
                                           LateStopCase{"ASecondStopWhileTheFilesAreFinished", true}),
                         testing::ByName());

}  // namespace
}  // namespace amber
