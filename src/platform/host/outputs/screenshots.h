#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

struct Screenshot {
  machine::Nanos at = 0;  // virtual time since the run began
  std::string path;
};

// Saves the refresh on display at each of the chosen virtual times as a PNG
// at the mode's own size.
class ScreenshotOutput : public machine::FrontEnd {
 public:
  explicit ScreenshotOutput(std::vector<Screenshot> shots);

  bool wantsFrame(machine::Nanos t) const override;
  void presentFrame(const machine::Frame& frame) override;
  void finish(machine::Machine& machine) override;
  void collectErrors(std::vector<std::string>& into) const override;

 private:
  void writeDue(machine::Nanos before);
  void writeShot(const Screenshot& shot, const machine::Frame& frame);

  std::vector<Screenshot> shots_;  // sorted by time
  std::size_t nextShot_ = 0;
  std::optional<machine::Frame> lastFrame_;
  std::vector<std::string> errors_;
};

}  // namespace amber::host
