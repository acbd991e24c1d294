// The whole demo as `amber-horizon --headless --seed 7` runs it, summed up
// step by step and compared with the table in tests/golden/seed7_steps.txt:
// each step's virtual length, and hashes of the screen memory it leaves (video
// memory, text buffer and cursor, DAC), of the chip writes it makes (with
// their times from the step's start) and of the console lines it writes. Any
// change to a step's picture, sound, text or timing shows as a changed row.
//
// The table hashes memory, not refreshes, so it does not depend on how the
// adapter composes what the screen shows.
//
// After a change that is meant to alter the run, write the table afresh and
// commit it with the change:
//
//   AMBER_BLESS=1 build/tests/amber_tests --gtest_filter='SeededRun.*'
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_demo.h"
#include "platform/emulated_pc.h"
#include "platform/machine/trace.h"
#include "platform/runtime/program.h"
#include "session/session.h"
#include "support/fnv_hash.h"
#include "support/run_dir_copy.h"
#include "support/vga256_support.h"

namespace amber {
namespace {

namespace fs = std::filesystem;
using machine::Nanos;

const fs::path kTable = fs::path(AMBER_SOURCE_DIR) / "tests" / "golden" / "seed7_steps.txt";
constexpr double kSeed = 7;  // --seed 7: the machine's time of day, in seconds after midnight

std::uint64_t ScreenMemoryHash(const machine::VideoAdapter& video) {
  testing::Fnv1a h;
  h.number(video.biosMode());
  h.number(video.pixels().size());
  h.bytes(video.pixels().data(), video.pixels().size());
  for (int row = 0; row < machine::kTextRows; ++row)
    for (int column = 0; column < machine::kTextColumns; ++column) {
      h.byte(video.cell(column, row).ch);
      h.byte(video.cell(column, row).attr);
    }
  h.number(video.cursorColumn());
  h.number(video.cursorRow());
  for (const machine::Rgb6& c : video.dac()) {
    h.byte(c.r);
    h.byte(c.g);
    h.byte(c.b);
  }
  return h.value();
}

// Notes where each step begins, as the trace reports it: the index its event
// takes among the events kept in memory, and the screen memory the step before
// left.
class StepStarts : public machine::TraceSink {
 public:
  explicit StepStarts(machine::Machine& machine) : machine_(machine) {}
  void write(std::string_view line) override {
    if (line.find("\"ev\":\"step\"") == std::string_view::npos) return;
    starts.push_back({machine_.trace().events().size(), ScreenMemoryHash(machine_.video())});
  }

  struct Start {
    std::size_t event;
    std::uint64_t screenBefore;
  };
  std::vector<Start> starts;

 private:
  machine::Machine& machine_;
};

// One row of the table.
struct StepSummary {
  std::string name;
  Nanos length = 0;
  std::uint64_t screen = 0;
  std::uint64_t chip = 0;
  std::size_t writes = 0;
  std::uint64_t console = 0;
  std::size_t lines = 0;
};

struct SeededRun {
  int exitCode = -1;
  std::vector<StepSummary> steps;
};

// The table's rows of a run that has ended on `pc`, from the steps' starts
// and the trace it kept in memory.
SeededRun Summarise(EmulatedPc& pc, const StepStarts& starts, int exitCode) {
  SeededRun run;
  run.exitCode = exitCode;
  const auto& events = pc.machine().trace().events();
  for (std::size_t k = 0; k < starts.starts.size(); ++k) {
    const bool last = k + 1 == starts.starts.size();
    const std::size_t from = starts.starts[k].event, to = last ? events.size() : starts.starts[k + 1].event;
    const Nanos begin = events[from].time;
    StepSummary s;
    s.name = events[from].text("name");
    s.length = (last ? pc.machine().now() : events[to].time) - begin;
    s.screen = last ? ScreenMemoryHash(pc.machine().video()) : starts.starts[k + 1].screenBefore;
    testing::Fnv1a chip, console;
    for (std::size_t i = from; i < to; ++i) {
      const machine::TraceEvent& e = events[i];
      if (e.ev == "opl") {
        chip.number(e.time - begin);
        chip.number(e.integer("reg"));
        chip.number(e.integer("val"));
        ++s.writes;
      } else if (e.ev == "console") {
        console.text(e.text("text"));
        console.byte('\n');
        ++s.lines;
      }
    }
    s.chip = chip.value();
    s.console = console.value();
    run.steps.push_back(s);
  }
  return run;
}

// What a run must not see of the developer's desktop: the demo would open a
// window there.
struct NoDisplay {
  testing::ScopedEnv display{"DISPLAY", std::nullopt};
  testing::ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  testing::ScopedEnv videoDriver{"SDL_VIDEODRIVER", std::nullopt};
};

SeededRun RunSeeded() {
  // The run directory as the program finds it, the viewer included.
  testing::RunDirCopy dir("seeded-run");
  const NoDisplay noDisplay;
  testing::ResetVga256ProgramState();

  machine::MachineConfig config;
  config.timeOfDaySeconds = kSeed;
  EmulatedPc pc(config);
  pc.runtime().setEchoToStdout(false);
  pc.runtime().setStepRange({1, DemoStepCount()});
  machine::Trace& trace = pc.machine().trace();
  trace.keepInMemory(true);
  StepStarts starts(pc.machine());
  trace.setSink(&starts);

  const int code = runtime::RunProgram([] {
    StartUpSoundModules();
    RunDemo();
  });
  trace.setSink(nullptr);
  return Summarise(pc, starts, code);
}

// The same through the session, as the program runs it headless, `times`
// times in this one process: each run must start from the program as it is
// loaded, whatever the run before left in its variables.
std::vector<SeededRun> RunSeededSessions(int times) {
  testing::RunDirCopy dir("seeded-sessions");
  const NoDisplay noDisplay;
  std::vector<SeededRun> runs;
  for (int i = 0; i < times; ++i) {
    session::Options options;
    options.headless = true;
    options.seed = static_cast<long long>(kSeed);
    options.quiet = true;
    EmulatedPc* pc = nullptr;
    std::unique_ptr<StepStarts> starts;
    session::Ports ports;
    ports.preparePc = [&](EmulatedPc& p) {
      pc = &p;
      p.runtime().setEchoToStdout(false);
      p.machine().trace().keepInMemory(true);
      starts = std::make_unique<StepStarts>(p.machine());
      p.machine().trace().setSink(starts.get());
    };
    // Told as the run's machine goes, while it is still there to be read.
    SeededRun run;
    ports.machineChanged = [&](machine::Machine* m) {
      if (m != nullptr || pc == nullptr) return;
      pc->machine().trace().setSink(nullptr);
      run = Summarise(*pc, *starts, 0);
    };
    session::Session session(options, ports);
    const int code = session.run();
    run.exitCode = code;
    runs.push_back(run);
  }
  return runs;
}

std::string Row(int number, const StepSummary& s) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%2d %-16s length_ns=%" PRId64 " screen=%016" PRIx64 " chip=%016" PRIx64 "/%zu console=%016" PRIx64 "/%zu",
                number, s.name.c_str(), static_cast<std::int64_t>(s.length), s.screen, s.chip, s.writes, s.console,
                s.lines);
  return buf;
}

std::string Table(const SeededRun& run) {
  std::string t =
      "# amber-horizon --headless --seed 7, one row a step: its virtual length, and\n"
      "# 64-bit FNV-1a hashes of the screen memory it leaves (video memory, text\n"
      "# buffer and cursor, DAC), of its chip writes (time from the step's start,\n"
      "# register, value; and how many) and of its console lines (and how many).\n"
      "# Written by: AMBER_BLESS=1 build/tests/amber_tests --gtest_filter='SeededRun.*'\n";
  for (std::size_t k = 0; k < run.steps.size(); ++k) t += Row(static_cast<int>(k + 1), run.steps[k]) + "\n";
  return t;
}

// The rows of a table, without its comments.
std::vector<std::string> Rows(const std::string& table) {
  std::vector<std::string> rows;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') rows.push_back(line);
  return rows;
}

// "length_ns" -> value, and so on, for the fields of one row.
std::map<std::string, std::string> Fields(const std::string& row) {
  std::map<std::string, std::string> fields;
  std::istringstream in(row);
  for (std::string word; in >> word;)
    if (const auto eq = word.find('='); eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
  return fields;
}

// Compares a run with the table, or with AMBER_BLESS=1 writes the table
// afresh from it.
void ExpectAsTheTable(const SeededRun& run, bool mayBless) {
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.steps.size(), static_cast<std::size_t>(DemoStepCount()));
  const std::string table = Table(run);

  if (const char* bless = std::getenv("AMBER_BLESS"); mayBless && bless != nullptr && std::string(bless) == "1") {
    const fs::path scratch = kTable.string() + ".new";
    { std::ofstream(scratch, std::ios::binary) << table; }
    fs::rename(scratch, kTable);
    std::printf("[ seeded run ] wrote %s\n", kTable.c_str());
    return;
  }

  std::ifstream in(kTable, std::ios::binary);
  ASSERT_TRUE(in) << "no table at " << kTable;
  std::stringstream recorded;
  recorded << in.rdbuf();
  const std::vector<std::string> want = Rows(recorded.str()), got = Rows(table);
  EXPECT_EQ(got.size(), want.size()) << "a different number of steps";
  for (std::size_t k = 0; k < std::min(got.size(), want.size()); ++k) {
    if (got[k] == want[k]) continue;
    const auto w = Fields(want[k]), g = Fields(got[k]);
    std::string changed;
    for (const auto& [name, value] : g) {
      const auto found = w.find(name);
      if (found == w.end() || found->second != value)
        changed += " " + name + " " + (found == w.end() ? "(new)" : found->second) + " -> " + value;
    }
    std::istringstream step(got[k]);
    std::string number, name;
    step >> number >> name;
    ADD_FAILURE() << "step " << number << " " << name << ":" << (changed.empty() ? " " + got[k] : changed);
  }
  if (::testing::Test::HasFailure())
    std::printf("[ seeded run ] if the change is meant, write the table afresh:\n"
                "  AMBER_BLESS=1 %s/tests/amber_tests --gtest_filter='SeededRun.*'\n",
                AMBER_BINARY_DIR);
}

TEST(SeededRun, EveryStepAsTheTableRecordsIt) { ExpectAsTheTable(RunSeeded(), true); }

TEST(SeededRun, TwoRunsOfTheSessionInOneProcessBothAsTheTable) {
  const std::vector<SeededRun> runs = RunSeededSessions(2);
  for (const SeededRun& run : runs) {
    SCOPED_TRACE(&run == &runs.front() ? "the first run" : "the second run");
    ExpectAsTheTable(run, false);
  }
}

}  // namespace
}  // namespace amber
