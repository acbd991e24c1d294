#include <cstdio>

#include "platform/machine/current_instance.h"
#include "platform/runtime/program.h"
#include "platform/runtime/runtime_state.h"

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

void Runtime::flushLine() {
  machine_.traceEvent("console", {{"text", std::string_view(pendingLine_)}});
  if (echoToStdout_) {
    std::fwrite(pendingLine_.data(), 1, pendingLine_.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  pendingLine_.clear();
}

void Runtime::write(std::string_view text) {
  checkBreak();
  for (const char ch : text) {
    if (ch == '\n') {
      putChar('\r');
      putChar('\n');
      flushLine();
    } else {
      putChar(ch);
      pendingLine_.push_back(ch);
    }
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
        pendingLine_.pop_back();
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
