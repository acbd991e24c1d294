// The real program in its window on machines that lack something: no
// display, a display that does not answer, only SDL's drawing-into-memory
// drivers, no audio device. Without a display the graphics start-up finds no
// hardware, as on a PC without a VGA card; without sound the run goes on in
// silence, step for step as a headless run of the same stretch.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/inherited_file.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using testing::RunDirCopy;
using testing::TraceLine;

struct EnvironmentCase {
  const char* name;
  bool display;  // a private X server is running (DISPLAY names it)
  std::vector<std::pair<const char*, std::optional<std::string>>> environment;
  int exitStatus;
  const char* said;     // a line the run writes, or null
  const char* pending = nullptr;  // why the row cannot pass yet
};

const EnvironmentCase kEnvironmentCases[] = {
    {"NoDisplay", false, {}, 1, "Graphics error: Graphics hardware not detected"},
    {"ADisplayThatDoesNotAnswer", false, {{"DISPLAY", ":59999"}}, 1, "Graphics error: Graphics hardware not detected"},
    // SDL's drivers that draw into memory count as no display, unless asked
    // for by name: then the run is drawn where no one sees it, and goes on.
    // Set but empty is not asking for one by name.
    {"OnlyMemoryDriversAtHand", false, {{"SDL_VIDEODRIVER", ""}}, 1, "Graphics error: Graphics hardware not detected"},
    {"TheDummyVideoDriverAskedFor", false, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, 0, nullptr},
    {"NoAudioDevice", true, {{"SDL_AUDIODRIVER", "none"}}, 0, "amber-horizon: no sound: "},
    {"TheDummyAudioDevice", true, {{"SDL_AUDIODRIVER", "dummy"}}, 0, nullptr},
};

void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }

// The events of a trace, but for kinds that only a window writes (when each
// frame was shown, a summary of the window's run): those of `kinds`.
std::vector<std::string> EventsOfKinds(const std::vector<TraceLine>& trace, const std::set<std::string>& kinds) {
  std::vector<std::string> events;
  for (const TraceLine& l : trace) {
    if (!kinds.contains(l["ev"])) continue;
    std::string e;
    for (const auto& [k, v] : l.fields) e += k + "=" + v + " ";
    events.push_back(e);
  }
  return events;
}

class MissingHardware : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(MissingHardware, TheWindowRunFailsAsWithoutAVgaCardOrGoesOnInSilence) {
  const EnvironmentCase& c = GetParam();
  if (c.pending) GTEST_SKIP() << c.pending;
  if (c.display && !testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  RunDirCopy run("hardware");
  testing::ScopedEnv videoDriver("SDL_VIDEODRIVER", std::nullopt);
  testing::ScopedEnv audioDriver("SDL_AUDIODRIVER", std::nullopt);
  std::optional<testing::PrivateDisplay> display;
  testing::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  testing::ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
  if (c.display) {
    display.emplace();
    ASSERT_TRUE(display->running()) << "Xvfb did not start";
  }
  std::vector<std::unique_ptr<testing::ScopedEnv>> environment;
  for (const auto& [name, value] : c.environment) environment.push_back(std::make_unique<testing::ScopedEnv>(name, value));

  // The stretch of the demo that sounds: the spectrum scene's sixty notes.
  const std::vector<std::string> stretch = {"--seed", "1", "--from", "SpectrumScene", "--to", "SpectrumScene"};
  std::vector<std::string> args = stretch;
  // A run that fails keeps no trace file of its own: this one is written straight.
  const testing::InheritedFile windowTrace(run.file("window.jsonl"));
  args.insert(args.end(), {"--trace", windowTrace.name()});
  const auto result = run.run(args, std::chrono::seconds(120));
  ASSERT_TRUE(result.ended) << "the run hung";
  EXPECT_EQ(result.exitStatus, c.exitStatus) << run.output();
  if (c.said) {
    EXPECT_NE(run.output().find(c.said), std::string::npos) << run.output();
  }
  const auto trace = run.trace("window.jsonl");

  if (c.exitStatus != 0) {
    for (const TraceLine& l : trace) EXPECT_NE(l["ev"], "mode") << "no display mode was ever set";
    return;
  }
  // In silence, the same run as without a window.
  args = stretch;
  args.insert(args.begin(), "--headless");
  args.insert(args.end(), {"--trace", run.file("headless.jsonl")});
  ASSERT_EQ(run.run(args).exitStatus, 0) << run.output();
  const auto headlessTrace = run.trace("headless.jsonl");
  std::set<std::string> kinds;
  for (const TraceLine& l : headlessTrace) kinds.insert(l["ev"]);
  const auto window = EventsOfKinds(trace, kinds);
  const auto headless = EventsOfKinds(headlessTrace, kinds);
  EXPECT_GT(window.size(), 1000u);
  EXPECT_TRUE(window == headless) << "the silent run differs from the headless one";
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingHardware, ::testing::ValuesIn(kEnvironmentCases), testing::ByName());

}  // namespace
}  // namespace amber
