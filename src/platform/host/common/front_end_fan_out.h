#pragma once
#include <string>
#include <vector>

#include "platform/machine/front_end.h"

namespace amber::host {

// Lets several front-ends watch one machine (a window and a recorder, say):
// each call goes to every one of them, in the order they were added.
class FrontEndFanOut : public machine::FrontEnd {
 public:
  void add(machine::FrontEnd* frontEnd) { frontEnds_.push_back(frontEnd); }

  bool wantsFrame(machine::Nanos t) const override {
    for (const machine::FrontEnd* f : frontEnds_)
      if (f->wantsFrame(t)) return true;
    return false;
  }
  void presentFrame(const machine::Frame& frame) override {
    for (machine::FrontEnd* f : frontEnds_)
      if (f->wantsFrame(frame.time)) f->presentFrame(frame);
  }
  bool wantsAudio() const override {
    for (const machine::FrontEnd* f : frontEnds_)
      if (f->wantsAudio()) return true;
    return false;
  }
  void audio(const std::int16_t* samples, std::size_t count) override {
    for (machine::FrontEnd* f : frontEnds_)
      if (f->wantsAudio()) f->audio(samples, count);
  }
  void reached(machine::Machine& machine, machine::Nanos t) override {
    for (machine::FrontEnd* f : frontEnds_) f->reached(machine, t);
  }
  bool awaitInput(machine::Machine& machine) override {
    // Input can come as long as one of them can still supply it.
    for (machine::FrontEnd* f : frontEnds_)
      if (f->awaitInput(machine)) return true;
    return false;
  }
  bool pacedToWallClock() const override {
    for (const machine::FrontEnd* f : frontEnds_)
      if (f->pacedToWallClock()) return true;
    return false;
  }
  void runBegins(machine::Machine& machine) override {
    for (machine::FrontEnd* f : frontEnds_) f->runBegins(machine);
  }
  void finish(machine::Machine& machine) override {
    for (machine::FrontEnd* f : frontEnds_) f->finish(machine);
  }
  void collectErrors(std::vector<std::string>& into) const override {
    for (const machine::FrontEnd* f : frontEnds_) f->collectErrors(into);
  }

 private:
  std::vector<machine::FrontEnd*> frontEnds_;
};

// Every error a front-end (one output, or all of them) has to report.
inline std::vector<std::string> ErrorsOf(const machine::FrontEnd& frontEnd) {
  std::vector<std::string> all;
  frontEnd.collectErrors(all);
  return all;
}

}  // namespace amber::host
