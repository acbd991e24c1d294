// The console's line input fed any keys: printable and control characters,
// backspaces, more than a line holds, typed faster than the 15-key buffer
// takes them, with the break key pressed in between. Each input is a series
// of batches, each typed at once while the program waits for a key:
//
//   header byte: bits 0-4 how many key bytes follow, bit 7 the break key
//   is pressed right after them.
//
// The lines read must be exactly what a model of the line editor makes of
// the keys that reached the buffer: Enter ends a line, Backspace takes the
// last character back, other control characters are ignored, a line holds
// at most 126 characters, and the break key (which empties the buffer) ends
// the program, here caught, in the middle of the line. The cursor stays on
// the screen throughout.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/emulated_pc.h"
#include "platform/machine/front_end.h"
#include "platform/machine/video_mode.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/runtime_state.h"

namespace {

constexpr std::size_t kMaxLine = 126;

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "read_line_fuzz: %s\n", what);
    std::abort();
  }
}

void CheckCursor(const amber::machine::VideoAdapter& video) {
  Check(video.cursorColumn() >= 0 && video.cursorColumn() < amber::machine::kTextColumns &&
            video.cursorRow() >= 0 && video.cursorRow() < amber::machine::kTextRows,
        "the cursor left the screen");
}

// What a line editor makes of the keys: the lines finished, and the one in
// progress.
struct LineModel {
  std::vector<std::string> lines;
  std::string current;
  void key(std::uint8_t ch) {
    if (ch == '\r' || ch == '\n') {
      lines.push_back(current);
      current.clear();
    } else if (ch == '\b') {
      if (!current.empty()) current.pop_back();
    } else if (ch >= 0x20 && current.size() < kMaxLine) {
      current.push_back(static_cast<char>(ch));
    }
  }
  void brk() { current.clear(); }
};

// Types the input's batches whenever the program waits for a key, and keeps
// the model of what it typed.
class Typist : public amber::machine::FrontEnd {
 public:
  Typist(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool awaitInput(amber::machine::Machine& machine) override {
    CheckCursor(machine.video());
    if (at_ >= size_) {
      model_.brk();  // no key can come: the program ends as on the break key
      done_ = true;
      return false;
    }
    const std::uint8_t header = data_[at_++];
    const std::size_t count = header & 0x1F;
    std::vector<std::uint8_t> accepted;
    for (std::size_t i = 0; i < count && at_ < size_; ++i) {
      const std::uint8_t ch = data_[at_++];
      const std::uint8_t scan = ch == '\r' ? 0x1C : (ch == '\b' ? 0x0E : 0);
      if (machine.keyboard().push({scan, ch})) accepted.push_back(ch);
    }
    if (header & 0x80) {
      // The break key empties the buffer before any of these is read.
      machine.requestBreak();
      model_.brk();
    } else {
      for (const std::uint8_t ch : accepted) model_.key(ch);
    }
    return true;
  }

  bool done() const { return done_; }
  const LineModel& model() const { return model_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool done_ = false;
  LineModel model_;
};

struct Harness {
  amber::EmulatedPc pc;
  Harness() {
    pc.runtime().setEchoToStdout(false);
    pc.runtime().startUp();
  }
};

Harness& TheHarness() {
  static Harness* harness = new Harness;
  return *harness;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = TheHarness();
  amber::machine::Machine& m = h.pc.machine();
  m.keyboard().clear();
  static_cast<void>(m.takeBreak());
  h.pc.runtime().textMode3();
  Typist typist(data, size);
  m.setFrontEnd(&typist);
  std::vector<std::string> lines;
  while (!typist.done()) {
    try {
      amber::Write("Enter full path to BGI driver or type <Ctrl-Break> to quit:");
      lines.push_back(amber::ReadLine());
    } catch (const amber::runtime::ProgramExit& e) {
      Check(e.code == 255, "the break key ended the program with another code");
    }
    CheckCursor(m.video());
  }
  m.setFrontEnd(nullptr);
  for (const std::string& line : lines) Check(line.size() <= kMaxLine, "a line longer than 126 characters");
  Check(lines == typist.model().lines, "the lines read are not the keys typed");
  return 0;
}
