#pragma once
#include <cstdint>
#include <map>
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

// Runs the machine with no window and no audio device, as fast as the host
// allows, writing what was asked for to files.
class HeadlessFrontEnd : public machine::FrontEnd {
 public:
  struct Options {
    std::vector<Screenshot> screenshots;
    bool readStdinForInput = true;
  };

  explicit HeadlessFrontEnd(Options options);

  bool wantsFrame(machine::Nanos t) const override;
  void presentFrame(const machine::Frame& frame) override;
  void reached(machine::Machine& machine, machine::Nanos t) override;
  bool awaitInput(machine::Machine& machine) override;
  void finish(machine::Machine& machine) override;

  // Errors met while writing outputs (the run goes on; main reports them).
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void writeDue(machine::Nanos before);
  void writeShot(const Screenshot& shot, const machine::Frame& frame);

  Options options_;
  std::size_t nextShot_ = 0;  // screenshots are sorted by time
  std::optional<machine::Frame> lastFrame_;
  std::vector<std::string> errors_;
  std::string pendingInput_;
};

// Set from a signal handler: the run should end (SIGINT, SIGTERM).
void RequestHostTermination();
bool HostTerminationRequested();

}  // namespace amber::host
