// What a user reads when the machine has no display or no sound device: one
// line of the program's own for each, saying what is missing and why, and
// nothing from the libraries beneath it (libwayland's complaint about
// XDG_RUNTIME_DIR, ALSA's eight lines about a card it cannot find).
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/private_display.h"
#include "support/run_dir_copy.h"
#include "support/scratch_dir.h"
#include "support/text_lines.h"

namespace amber {
namespace {

struct MessageCase {
  const char* name;
  bool display;      // a private X server is running (DISPLAY names it)
  bool alsaConfig;   // ALSA reads a configuration whose default device is on a card that is not there
  std::vector<std::pair<const char*, std::optional<std::string>>> environment;
  int exitStatus;
  std::vector<const char*> lines;  // the output, line for line, in any order
};

const char* const kNoDisplay =
    R"(amber-horizon: no display \(x11: [^;]+; wayland: .+\); `--headless --record FILE` renders the demo instead)";
const char* const kNoGraphics = "Graphics error: Graphics hardware not detected";
const char* const kNoSound = R"(amber-horizon: no sound: .+)";

const MessageCase kMessageCases[] = {
    {"NoDisplayNorRuntimeDirectory", false, false, {{"XDG_RUNTIME_DIR", std::nullopt}}, 1, {kNoDisplay, kNoGraphics}},
    {"NoDisplayWithARuntimeDirectory", false, false, {{"XDG_RUNTIME_DIR", "/"}}, 1, {kNoDisplay, kNoGraphics}},
    {"NoSuchAlsaDevice", true, false, {{"SDL_AUDIODRIVER", "alsa"}, {"AUDIODEV", "amber-no-such-device"}}, 0,
     {R"(amber-horizon: no sound: .*\(Unknown PCM amber-no-such-device\))"}},
    {"AlsaCardNotThere", true, true, {{"SDL_AUDIODRIVER", "alsa"}}, 0, {kNoSound}},
    {"NoAudioDriver", true, false, {{"SDL_AUDIODRIVER", "none"}}, 0, {kNoSound}},
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

using testing::Lines;

class StartupMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(StartupMessages, OneLineOfOurOwnForWhatIsMissing) {
  const MessageCase& c = GetParam();
  if (c.display && !testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
  testing::RunDirCopy run("startup-messages");
  testing::ScopedEnv videoDriver("SDL_VIDEODRIVER", std::nullopt);
  testing::ScopedEnv audioDriver("SDL_AUDIODRIVER", std::nullopt);
  testing::ScopedEnv audioDevice("AUDIODEV", std::nullopt);
  testing::ScopedEnv noDisplay("DISPLAY", std::nullopt);
  testing::ScopedEnv noWayland("WAYLAND_DISPLAY", std::nullopt);
  std::optional<testing::PrivateDisplay> display;
  if (c.display) {
    display.emplace();
    ASSERT_TRUE(display->running()) << "Xvfb did not start";
  }
  const std::string alsaConfig = run.path().string() + ".asound.conf";
  std::ofstream(alsaConfig) << "pcm.!default {\n  type hw\n  card AmberNoSuchCard\n}\n";
  testing::ScopedEnv alsaConfigPath("ALSA_CONFIG_PATH", c.alsaConfig ? std::optional(alsaConfig) : std::nullopt);
  std::vector<std::unique_ptr<testing::ScopedEnv>> environment;
  for (const auto& [name, value] : c.environment) environment.push_back(std::make_unique<testing::ScopedEnv>(name, value));

  const auto result = run.run({"--seed", "1", "--to", "StartGraphics"});
  std::remove(alsaConfig.c_str());
  ASSERT_TRUE(result.ended) << "the run hung";
  EXPECT_EQ(result.exitStatus, c.exitStatus) << run.output();
  const std::vector<std::string> lines = Lines(run.output());
  EXPECT_EQ(lines.size(), c.lines.size()) << run.output();
  for (const char* expected : c.lines) {
    int matching = 0;
    for (const std::string& line : lines) matching += std::regex_match(line, std::regex(expected)) ? 1 : 0;
    EXPECT_EQ(matching, 1) << expected << "\n" << run.output();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupMessages, ::testing::ValuesIn(kMessageCases), testing::ByName());

}  // namespace
}  // namespace amber
