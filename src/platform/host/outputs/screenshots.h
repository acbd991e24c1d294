#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/common/output_file.h"
#include "platform/host/common/output_port.h"
#include "platform/host/common/output_request.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

// Saves the refresh on display at each of the chosen virtual times as a PNG
// at the mode's own size: the newest refresh at or before that time. Each
// is written when its time has passed, under a scratch name, and they all
// take their names at commit().
//
// While a screenshot is still to come, every refresh is kept: a mode set
// starts a new refresh period at once, so the refresh on display at a moment
// may lie further back than any one period. A time at which nothing was shown
// (in the stretch a --from run passes over unseen) is reported as soon as
// the run gets there, and no file is written for it; so is a time after the
// run's end. A name that cannot be written (its directory missing or
// read-only) is reported at once, from the constructor, before the run.
class ScreenshotOutput : public machine::FrontEnd, public OutputPort {
 public:
  explicit ScreenshotOutput(std::vector<Screenshot> shots);

  bool wantsFrame(machine::Nanos t) const override;
  void presentFrame(const machine::Frame& frame) override;
  void reached(machine::Machine& machine, machine::Nanos t) override;
  void finish(machine::Machine& machine) override;
  void collectErrors(std::vector<std::string>& into) const override;

  // The names of the screenshots written under scratch names, not yet committed.
  void pendingPaths(std::vector<std::string>& into) const override;
  void commit() override;
  void discard() override;

 private:
  void writeDue(machine::Nanos before);
  void writeShot(const Screenshot& shot, const machine::Frame& frame);
  void unseen(const Screenshot& shot);
  void afterTheEnd(const Screenshot& shot, machine::Nanos end);

  std::vector<Screenshot> shots_;  // sorted by time
  std::size_t nextShot_ = 0;
  std::optional<machine::Frame> lastFrame_;
  std::vector<std::unique_ptr<OutputFile>> written_;
  std::vector<std::string> errors_;
};

}  // namespace amber::host
