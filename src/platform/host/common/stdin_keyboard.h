#pragma once
#include <string>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

// The keyboard of a run without a window: typed input comes from standard
// input, a line at a time, fed into the emulated keyboard buffer as fast as
// the program takes it. At the end of standard input no key can come.
class StdinKeyboard : public machine::FrontEnd {
 public:
  bool awaitInput(machine::Machine& machine) override;

 private:
  std::string pendingInput_;
};

}  // namespace amber::host
