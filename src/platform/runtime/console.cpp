#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/machine/current_instance.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime_state.h"
#include "platform/runtime/stop_signal_watch.h"

namespace amber::runtime {

using machine::kTextColumns;
using machine::kTextRows;

void Runtime::startUp() {
  machine::VideoAdapter& video = machine_.video();
  const int mode = video.biosMode();
  if (mode > 3 && mode != 7) machine_.setVideoMode(machine::kModeText80x25);
  normalAttr_ = static_cast<std::uint8_t>(video.cell(video.cursorColumn(), video.cursorRow()).attr & 0x7F);
  textAttr_ = normalAttr_;
  directVideo_ = true;
}

void Runtime::textMode3() {
  machine_.setVideoMode(machine::kModeText80x25);
  textAttr_ = normalAttr_;
  directVideo_ = true;
}

void Runtime::clearScreen() {
  machine::VideoAdapter& video = machine_.video();
  for (int row = 0; row < kTextRows; ++row)
    for (int col = 0; col < kTextColumns; ++col) video.setCell(col, row, {' ', textAttr_});
  video.setCursor(0, 0);
  machine_.advance(machine_.costs().biosCall);
}

void Runtime::checkBreak() {
  if (!machine_.takeBreak()) return;
  machine_.keyboard().clear();
  writeLine("^C");
  Halt(255);
}

void Runtime::scrollUp() {
  machine::VideoAdapter& video = machine_.video();
  for (int row = 1; row < kTextRows; ++row)
    for (int col = 0; col < kTextColumns; ++col) video.setCell(col, row - 1, video.cell(col, row));
  for (int col = 0; col < kTextColumns; ++col) video.setCell(col, kTextRows - 1, {' ', textAttr_});
}

void Runtime::newLine() {
  machine::VideoAdapter& video = machine_.video();
  int row = video.cursorRow() + 1;
  if (row >= kTextRows) {
    scrollUp();
    row = kTextRows - 1;
  }
  video.setCursor(0, row);
}

void Runtime::putChar(char ch) {
  machine::VideoAdapter& video = machine_.video();
  // Direct writes and the video BIOS both end up in the text memory; the BIOS
  // path is slower.
  machine_.advance(directVideo_ ? machine_.costs().consoleChar : machine_.costs().biosCall);
  if (ch == '\r') {
    video.setCursor(0, video.cursorRow());
    return;
  }
  if (ch == '\n') {
    newLine();
    return;
  }
  if (ch == '\b') {
    if (video.cursorColumn() > 0) video.setCursor(video.cursorColumn() - 1, video.cursorRow());
    return;
  }
  video.setCell(video.cursorColumn(), video.cursorRow(), {static_cast<std::uint8_t>(ch), textAttr_});
  if (video.cursorColumn() + 1 >= kTextColumns) {
    newLine();
  } else {
    video.setCursor(video.cursorColumn() + 1, video.cursorRow());
  }
}

namespace {

// How long a look whether the echo's descriptor takes more may wait before
// the stop request is looked at again.
constexpr int kEchoWaitMs = 50;

// Writes all of `bytes` to `fd` unless `stopped` says to give up first. A
// descriptor that takes nothing (a full pipe nobody reads) is waited for a
// little at a time, never in one write that could block for ever: a line is
// shorter than what a pipe with room takes at once.
template <typename Stopped>
void WriteUnlessStopped(int fd, std::string_view bytes, const Stopped& stopped) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (stopped()) return;
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, kEchoWaitMs);
    if (ready < 0 && errno != EINTR) return;
    if (ready <= 0) continue;
    if ((p.revents & (POLLERR | POLLNVAL)) != 0) return;
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return;  // gone (a closed pipe): the copy just stops reaching it
    }
  }
}

}  // namespace

bool Runtime::stopAsked() const { return machine_.endRequested() || StopSignalNoted(); }

void Runtime::flushLine() {
  machine_.traceEvent("console", {{"text", std::string_view(pendingLine_)}});
  if (echoDescriptor_ >= 0 && !stopAsked()) {
    pendingLine_.push_back('\n');
    WriteUnlessStopped(echoDescriptor_, pendingLine_, [this] { return stopAsked(); });
  }
  pendingLine_.clear();
}

void Runtime::reportProblem(std::string_view what) {
  std::string line = "amber-horizon: ";
  line.append(what);
  line.push_back('\n');
  WriteUnlessStopped(STDERR_FILENO, line, [] { return false; });
}

void Runtime::write(std::string_view text) {
  checkBreak();
  for (const char ch : text) {
    if (ch == '\n') {
      putChar('\r');
      putChar('\n');
      flushLine();
      continue;
    }
    putChar(ch);
    if (ch == '\r' || ch == '\b') continue;
    pendingLine_.push_back(ch);
    // The character took the row's last column: the screen went on to the
    // next row, and so does the console's copy.
    if (machine_.video().cursorColumn() == 0) flushLine();
  }
}

void Runtime::writeLine(std::string_view text) {
  write(text);
  write("\n");
}

char Runtime::readKey() {
  for (;;) {
    checkBreak();
    if (auto key = machine_.keyboard().pop()) return static_cast<char>(key->character);
    // When no key can ever come (no keyboard attached, input closed), the
    // program ends as if the break key had been pressed.
    if (machine_.frontEnd() == nullptr || !machine_.frontEnd()->awaitInput(machine_)) {
      machine_.requestBreak();
      continue;
    }
    // Nothing typed yet: let a millisecond pass and look again.
    machine_.advance(machine::kNanosPerMilli);
  }
}

std::string Runtime::readLine() {
  constexpr std::size_t kMaxLine = 126;
  std::string line;
  for (;;) {
    const char ch = readKey();
    if (ch == '\r' || ch == '\n') break;
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        if (!pendingLine_.empty()) pendingLine_.pop_back();
        putChar('\b');
        putChar(' ');
        putChar('\b');
      }
      continue;
    }
    if (static_cast<unsigned char>(ch) < 0x20 || line.size() >= kMaxLine) continue;
    line.push_back(ch);
    write(std::string_view(&ch, 1));
  }
  write("\n");
  return line;
}

Runtime& CurrentRuntime() { return machine::CurrentInstance<Runtime>::get(); }

}  // namespace amber::runtime

namespace amber {

void TextMode3() { runtime::CurrentRuntime().textMode3(); }
void ClrScr() { runtime::CurrentRuntime().clearScreen(); }
void WriteLine(std::string_view text) { runtime::CurrentRuntime().writeLine(text); }
void Write(std::string_view text) { runtime::CurrentRuntime().write(text); }
std::string ReadLine() { return runtime::CurrentRuntime().readLine(); }
void SetDirectVideo(bool direct) { runtime::CurrentRuntime().setDirectVideo(direct); }
char ReadKey() { return runtime::CurrentRuntime().readKey(); }

}  // namespace amber
