// The player's seeks, jumps and steps through the session, on the headless
// machine: a seek is a fresh run of the same options, run unseen to the
// moment asked for, and from there it must be the straight run to the pixel
// and to the sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/run_demo.h"
#include "platform/host/common/stop_signals.h"
#include "platform/machine/frame.h"
#include "platform/machine/front_end.h"
#include "platform/machine/opl_chip.h"
#include "session/session.h"
#include "support/fnv_hash.h"
#include "support/run_dir_copy.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::Nanos;

constexpr Nanos kMs = machine::kNanosPerMilli;
constexpr long long kSeed = 7;

std::uint64_t PictureHash(const machine::Frame& frame) {
  testing::Fnv1a h;
  h.number(frame.biosMode);
  h.number(frame.width);
  h.bytes(frame.pixels.data(), frame.pixels.size());
  for (const machine::Rgb6& c : frame.palette) {
    h.byte(c.r);
    h.byte(c.g);
    h.byte(c.b);
  }
  for (const machine::DacChange& d : frame.dacChanges) {
    h.number(d.row);
    h.byte(d.index);
    h.byte(d.colour.r);
    h.byte(d.colour.g);
    h.byte(d.colour.b);
  }
  return h.value();
}

// A display of the test's own: keeps every refresh it is shown (by time and
// picture) and every sample it hears, by its index in the run's sample
// stream, from the moment the run it watches is shown on; and may act as a
// person at the controls would, at a chosen moment.
class Viewer : public machine::FrontEnd {
 public:
  struct Shown {
    Nanos time;
    std::uint64_t picture;
  };

  bool wantsFrame(Nanos) const override { return true; }
  void presentFrame(const machine::Frame& frame) override {
    if (frame.time >= keepFrom && frame.time <= keepUntil) shown.push_back({frame.time, PictureHash(frame)});
  }
  bool wantsAudio() const override { return true; }
  void audio(const std::int16_t* s, std::size_t count) override { chunk_.insert(chunk_.end(), s, s + count); }
  void reached(machine::Machine& machine, Nanos t) override {
    if (!chunk_.empty()) {
      // This refresh's samples end where the chip stopped, at t.
      const std::int64_t end = machine::OplChip::SampleIndexAt(t);
      if (samples.empty()) firstSample = end - static_cast<std::int64_t>(chunk_.size());
      samples.insert(samples.end(), chunk_.begin(), chunk_.end());
      chunk_.clear();
    }
    if (act && machine.presenting()) act(machine, t);
  }
  void runBegins(machine::Machine&) override {
    shown.clear();
    samples.clear();
    chunk_.clear();
    ++runsBegun;
  }

  // The picture on display at t: the newest refresh handed over by then.
  std::optional<std::uint64_t> pictureAt(Nanos t) const {
    std::optional<std::uint64_t> p;
    for (const Shown& s : shown)
      if (s.time <= t) p = s.picture;
    return p;
  }
  // `count` samples from index `first` on, if all were heard.
  std::optional<std::vector<std::int16_t>> samplesFrom(std::int64_t first, std::size_t count) const {
    if (first < firstSample || first + static_cast<std::int64_t>(count) > firstSample + static_cast<std::int64_t>(samples.size()))
      return std::nullopt;
    const auto from = samples.begin() + (first - firstSample);
    return std::vector<std::int16_t>(from, from + static_cast<std::ptrdiff_t>(count));
  }

  std::function<void(machine::Machine&, Nanos)> act;
  // The stretch whose refreshes are kept (hashing every one of a whole run
  // costs more than the run).
  Nanos keepFrom = 0;
  Nanos keepUntil = std::numeric_limits<Nanos>::max();
  std::vector<Shown> shown;
  std::vector<std::int16_t> samples;
  std::int64_t firstSample = 0;
  int runsBegun = 0;

 private:
  std::vector<std::int16_t> chunk_;
};

session::Options Seeded() {
  session::Options o;
  o.headless = true;
  o.seed = kSeed;
  o.quiet = true;
  return o;
}

struct Played {
  int code = -1;
  Viewer viewer;
};

// Plays the seeded demo through a session with the viewer as its display;
// `control` may steer the session from the viewer's refreshes.
void Play(Played& played, session::Options options,
          const std::function<void(session::Session&, machine::Machine&, Nanos)>& control = {},
          std::function<void(EmulatedPc&)> prepare = {}) {
  session::Ports ports;
  ports.display = &played.viewer;
  ports.preparePc = [&prepare](EmulatedPc& pc) {
    pc.runtime().setEchoToStdout(false);
    if (prepare) prepare(pc);
  };
  session::Session session(std::move(options), ports);
  if (control) played.viewer.act = [&](machine::Machine& m, Nanos t) { control(session, m, t); };
  played.code = session.run();
}

class PlayerSeek : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::RunDirCopy("player-seek");
    straight_ = new Played;
    Play(*straight_, Seeded());
    ASSERT_EQ(straight_->code, 0);
  }
  static void TearDownTestSuite() {
    delete straight_;
    delete dir_;
  }

  static testing::RunDirCopy* dir_;
  static Played* straight_;
};
testing::RunDirCopy* PlayerSeek::dir_ = nullptr;
Played* PlayerSeek::straight_ = nullptr;

// Moments where a seek must land exactly: in the middle of a colour bar's
// fill, between a note's key-on and key-off, just after a mode set, in a
// fade of the viewer's, in the credits' hold after the end.
struct SeekCase {
  const char* what;
  Nanos from;  // where the seek is asked for
  Nanos to;
};
const SeekCase kSeekCases[] = {
    {"a colour bar half filled", 12'000 * kMs, 14'237 * kMs + 300'000},
    {"a note sounding, back from later", 60'000 * kMs, 50'113 * kMs + 123'456},
    {"just after a mode set", 20'000 * kMs, 47'692 * kMs + 40 * kMs},
    {"a fade of the viewer's", 30'000 * kMs, 97'500 * kMs + 777'777},
    {"the credits held after the end", 2'000 * kMs, 140'000 * kMs},
};

TEST_F(PlayerSeek, LandsOnTheStraightRunsPictureAndSound) {
  for (const SeekCase& c : kSeekCases) {
    SCOPED_TRACE(c.what);
    Played sought;
    sought.viewer.keepFrom = c.to - 100 * kMs;
    sought.viewer.keepUntil = c.to + 2 * machine::kNanosPerSecond;
    bool asked = false;
    Play(sought, Seeded(), [&](session::Session& s, machine::Machine&, Nanos t) {
      if (!asked && t >= c.from) {
        asked = true;
        EXPECT_EQ(s.seekTo(c.to), "");
      }
    });
    ASSERT_EQ(sought.code, 0);
    ASSERT_TRUE(asked);
    ASSERT_EQ(sought.viewer.runsBegun, 1);
    // Shown from a few refreshes before the moment at most.
    ASSERT_FALSE(sought.viewer.shown.empty());
    EXPECT_LE(sought.viewer.shown.front().time, c.to);
    EXPECT_GT(sought.viewer.shown.front().time, c.to - 80 * kMs);
    EXPECT_EQ(sought.viewer.pictureAt(c.to), straight_->viewer.pictureAt(c.to));
    // Half a second of sound from the moment on, sample for sample.
    const std::int64_t first = machine::OplChip::SampleIndexAt(c.to);
    const auto want = straight_->viewer.samplesFrom(first, machine::OplChip::kSampleRate / 2);
    const auto got = sought.viewer.samplesFrom(first, machine::OplChip::kSampleRate / 2);
    ASSERT_TRUE(want && got);
    EXPECT_TRUE(*want == *got);
    // And everything shown after it.
    std::vector<Viewer::Shown> after, straightAfter;
    for (const auto& s : sought.viewer.shown)
      if (s.time > c.to) after.push_back(s);
    for (const auto& s : straight_->viewer.shown)
      if (s.time > c.to && s.time <= sought.viewer.keepUntil) straightAfter.push_back(s);
    ASSERT_EQ(after.size(), straightAfter.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      ASSERT_EQ(after[i].time, straightAfter[i].time) << i;
      ASSERT_EQ(after[i].picture, straightAfter[i].picture) << i;
    }
  }
}

TEST_F(PlayerSeek, AJumpToAStepShowsItFromItsStart) {
  const int noise = FindDemoStep("NoiseScene");
  Played jumped;
  jumped.viewer.keepFrom = 100'000 * kMs;
  bool asked = false;
  Nanos stepStartSeen = 0;
  Play(jumped, Seeded(), [&](session::Session& s, machine::Machine&, Nanos t) {
    if (!asked && t >= 5'000 * kMs) {
      asked = true;
      EXPECT_EQ(s.jumpToStep(noise), "");
    }
    if (asked && stepStartSeen == 0) {
      const host::PlayerTimeline tl = s.timeline();
      if (tl.step == noise) stepStartSeen = tl.marks[static_cast<std::size_t>(noise - 1)].at;
    }
  });
  ASSERT_EQ(jumped.code, 0);
  ASSERT_GT(stepStartSeen, 0);
  // The interlude ran unseen on the way, so the step starts where the
  // straight run's does.
  EXPECT_GT(stepStartSeen, 120'000 * kMs);
  ASSERT_FALSE(jumped.viewer.shown.empty());
  const Nanos firstShown = jumped.viewer.shown.front().time;
  EXPECT_GE(firstShown, stepStartSeen);
  EXPECT_EQ(jumped.viewer.pictureAt(firstShown + 500 * kMs), straight_->viewer.pictureAt(firstShown + 500 * kMs));
}

TEST_F(PlayerSeek, PreviousAndNextStepPassOverTheModeSets) {
  // Page Up early in the spectrum goes to the text screen before it, not to
  // the mode set between them; Page Up later in a step goes to its start.
  struct Case {
    const char* what;
    Nanos at;
    int delta;
    const char* lands;
  };
  const Case cases[] = {
      {"back from the spectrum's first second", 48'200 * kMs, -1, "FirstTextScreen"},
      {"back from the spectrum's fourth second", 51'000 * kMs, -1, "SpectrumScene"},
      {"on from the text screen", 40'000 * kMs, +1, "SpectrumScene"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Played jumped;
    jumped.viewer.keepUntil = 0;
    bool asked = false;
    std::string landed;
    Play(jumped, Seeded(), [&](session::Session& s, machine::Machine&, Nanos t) {
      if (!asked && t >= c.at) {
        asked = true;
        EXPECT_EQ(s.jumpSteps(c.delta), "");
      } else if (asked && landed.empty()) {
        landed = s.timeline().stepName;
      }
    });
    EXPECT_EQ(landed, c.lands);
  }
}

TEST_F(PlayerSeek, PausedStepsGoOneRefreshEitherWay) {
  // Paused at 20 s, one refresh forward, then two back: each time the
  // picture on display is the straight run's refresh before or after.
  Played stepped;
  stepped.viewer.keepUntil = 0;
  int phase = 0;
  std::vector<Nanos> pausedAt;
  Play(stepped, Seeded(), [&](session::Session& s, machine::Machine&, Nanos t) {
    if (phase == 0 && t >= 20'000 * kMs) {
      s.setPaused(true);
      phase = 1;
    }
    if (!s.paused()) return;
    // The viewer holds no pause of its own: each refresh it sees paused is
    // one a person would look at.
    pausedAt.push_back(t);
    if (phase == 1) {
      EXPECT_EQ(s.stepRefresh(+1), "");
      phase = 2;
    } else if (phase == 2) {
      EXPECT_EQ(s.stepRefresh(-1), "");
      phase = 3;
    } else if (phase == 3) {
      EXPECT_EQ(s.stepRefresh(-1), "");
      phase = 4;
    } else if (phase == 4) {
      s.setPaused(false);
      phase = 5;
    }
  });
  ASSERT_EQ(stepped.code, 0);
  ASSERT_EQ(pausedAt.size(), 4u);
  std::vector<Nanos> refreshes;
  for (const auto& s : straight_->viewer.shown) refreshes.push_back(s.time);
  const auto index = [&](Nanos t) { return std::find(refreshes.begin(), refreshes.end(), t) - refreshes.begin(); };
  EXPECT_EQ(index(pausedAt[1]), index(pausedAt[0]) + 1);
  EXPECT_EQ(index(pausedAt[2]), index(pausedAt[1]) - 1);
  EXPECT_EQ(index(pausedAt[3]), index(pausedAt[2]) - 1);
}

TEST_F(PlayerSeek, AbandoningTheViewersShowPutsItsNameBack) {
  // A seek while the viewer bears its other name: the run given up puts the
  // name back on its way out, before the next run starts.
  Played sought;
  sought.viewer.keepUntil = 0;
  bool asked = false;
  std::vector<bool> viewerThereAtStart;
  Play(
      sought, Seeded(),
      [&](session::Session& s, machine::Machine&, Nanos t) {
        if (!asked && t >= 95'000 * kMs) {
          asked = true;
          ASSERT_TRUE(fs::exists(dir_->file("gifs.exe")));
          EXPECT_EQ(s.seekTo(30'000 * kMs), "");
        }
      },
      [&](EmulatedPc&) {
        viewerThereAtStart.push_back(fs::exists(dir_->file("orbix.dat")) && !fs::exists(dir_->file("gifs.exe")));
      });
  ASSERT_EQ(sought.code, 0);
  EXPECT_EQ(viewerThereAtStart, (std::vector<bool>{true, true}));
  EXPECT_TRUE(fs::exists(dir_->file("orbix.dat")));
}

TEST_F(PlayerSeek, RequestsLandWhereAPersonWouldLookForThem) {
  // Where the run a request starts is first shown: a second press of a held
  // key adds to the first one's target, not to the refresh still on display;
  // a seek stays inside the stretch asked for on the command line; a step
  // back past the start goes to the start.
  struct Case {
    const char* what;
    std::optional<Nanos> from, to;
    Nanos at;
    std::function<void(session::Session&)> ask;
    Nanos landsFrom, landsBy;
  };
  const Case cases[] = {
      {"two 5 s steps before the first is shown", {}, 60'000 * kMs, 20'000 * kMs,
       [](session::Session& s) {
         EXPECT_EQ(s.seekBy(5'000 * kMs), "");
         EXPECT_EQ(s.seekBy(5'000 * kMs), "");
       },
       29'900 * kMs, 30'000 * kMs},
      {"past a --to moment", {}, 40'000 * kMs, 10'000 * kMs,
       [](session::Session& s) { EXPECT_EQ(s.seekTo(100'000 * kMs), ""); }, 39'900 * kMs, 40'000 * kMs},
      {"before a --from moment", 30'000 * kMs, 60'000 * kMs, 35'000 * kMs,
       [](session::Session& s) { EXPECT_EQ(s.seekTo(1'000 * kMs), ""); }, 29'900 * kMs, 30'000 * kMs},
      {"a minute back from 20 s", {}, 60'000 * kMs, 20'000 * kMs,
       [](session::Session& s) { EXPECT_EQ(s.seekBy(-60'000 * kMs), ""); }, 0, 100 * kMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session::Options options = Seeded();
    options.from.time = c.from;
    options.to.time = c.to;
    Played played;
    played.viewer.keepUntil = 0;
    int runs = 0;
    bool asked = false;
    std::optional<Nanos> landed;
    Play(
        played, options,
        [&](session::Session& s, machine::Machine&, Nanos t) {
          if (!asked && t >= c.at) {
            asked = true;
            c.ask(s);
          } else if (runs == 2 && !landed) {
            landed = t;
          }
        },
        [&](EmulatedPc&) { ++runs; });
    EXPECT_EQ(played.code, 0);
    EXPECT_EQ(runs, 2);
    ASSERT_TRUE(landed);
    EXPECT_GE(*landed, c.landsFrom);
    EXPECT_LE(*landed, c.landsBy);
  }
}

TEST_F(PlayerSeek, AbandoningTheSessionEndsItWithNoOtherRun) {
  Played played;
  played.viewer.keepUntil = 0;
  int runs = 0;
  Play(
      played, Seeded(),
      [&](session::Session& s, machine::Machine&, Nanos t) {
        if (t >= 10'000 * kMs) s.abandon();
      },
      [&](EmulatedPc&) { ++runs; });
  EXPECT_EQ(played.code, 255);
  EXPECT_EQ(runs, 1);
  // The viewer's file keeps its own name through the way out.
  EXPECT_TRUE(fs::exists(dir_->file("orbix.dat")));
}

TEST_F(PlayerSeek, AStopWhileASeekIsOnItsWayEndsTheSession) {
  // A stop signal that comes as a seek gives its run up ends everything: the
  // run asked for is not started only to be stopped.
  const host::StopSignals signals;
  Played played;
  played.viewer.keepUntil = 0;
  int runs = 0;
  bool asked = false;
  Play(
      played, Seeded(),
      [&](session::Session& s, machine::Machine&, Nanos t) {
        if (!asked && t >= 10'000 * kMs) {
          asked = true;
          EXPECT_EQ(s.seekTo(50'000 * kMs), "");
          std::raise(SIGTERM);
        }
      },
      [&](EmulatedPc&) { ++runs; });
  EXPECT_EQ(played.code, 255);
  EXPECT_EQ(runs, 1);
}

TEST_F(PlayerSeek, WhileFilesAreWrittenSeekingIsOff) {
  session::Options options = Seeded();
  options.outputs.wavPath = dir_->file("kept.wav");
  Played played;
  session::Ports ports;
  ports.display = &played.viewer;
  session::Session s(options, ports);
  EXPECT_FALSE(s.timeline().seekable);
  s.setPaused(true);
  const std::pair<const char*, std::function<host::PlayerRefusal()>> requests[] = {
      {"seekTo", [&] { return s.seekTo(5'000 * kMs); }},
      {"seekBy", [&] { return s.seekBy(5'000 * kMs); }},
      {"jumpToStep", [&] { return s.jumpToStep(3); }},
      {"jumpSteps", [&] { return s.jumpSteps(1); }},
      {"stepRefresh forward", [&] { return s.stepRefresh(1); }},
      {"stepRefresh back", [&] { return s.stepRefresh(-1); }},
  };
  for (const auto& [what, request] : requests) EXPECT_NE(request(), "") << what;
  // Pause stays.
  EXPECT_TRUE(s.paused());
}

}  // namespace
}  // namespace amber
