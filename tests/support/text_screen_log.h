#pragma once
// A front-end that keeps the 80x25 text screen as it stood at each refresh
// where it changed, so a test can ask what was on screen at a given moment and
// when a row appeared. It can also act at a chosen moment of virtual time.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/video_mode.h"

namespace amber::testing {

// Row `row` of text memory, trailing blanks removed.
inline std::string TextRow(const machine::VideoAdapter& video, int row) {
  std::string s;
  for (int c = 0; c < machine::kTextColumns; ++c) s.push_back(static_cast<char>(video.cell(c, row).ch));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class TextScreenLog : public machine::FrontEnd {
 public:
  struct Screen {
    machine::Nanos time = 0;
    int biosMode = 0;
    std::array<std::string, machine::kTextRows> rows;
  };

  // Runs `action` once, at the first refresh at or after virtual time `at`.
  void at(machine::Nanos when, std::function<void()> action) {
    when_ = when;
    action_ = std::move(action);
  }

  void reached(machine::Machine& m, machine::Nanos t) override {
    if (action_ && t >= when_) std::exchange(action_, nullptr)();
    Screen s;
    s.time = t;
    s.biosMode = m.video().biosMode();
    for (int r = 0; r < machine::kTextRows; ++r) s.rows[static_cast<std::size_t>(r)] = TextRow(m.video(), r);
    if (screens.empty() || screens.back().biosMode != s.biosMode || screens.back().rows != s.rows)
      screens.push_back(std::move(s));
  }

  // The first screen in text mode 3 whose row `row` reads `text`, or null.
  const Screen* firstShowing(int row, const std::string& text) const {
    for (const Screen& s : screens)
      if (s.biosMode == machine::kModeText80x25 && s.rows[static_cast<std::size_t>(row)] == text) return &s;
    return nullptr;
  }
  // The first screen after `from` that differs from it, or null.
  const Screen* next(const Screen* from) const {
    if (from == nullptr) return nullptr;
    const auto i = static_cast<std::size_t>(from - screens.data()) + 1;
    return i < screens.size() ? &screens[i] : nullptr;
  }

  std::vector<Screen> screens;

 private:
  machine::Nanos when_ = 0;
  std::function<void()> action_;
};

}  // namespace amber::testing
