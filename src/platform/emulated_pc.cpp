#include "platform/emulated_pc.h"

namespace amber {

EmulatedPc::EmulatedPc(machine::MachineConfig config)
    : machine_(std::make_unique<machine::Machine>(config)),
      runtime_(std::make_unique<runtime::Runtime>(*machine_)),
      graphics_(std::make_unique<graph::GraphicsLibrary>(*machine_)),
      currentRuntime_(*runtime_),
      currentGraphics_(*graphics_) {
  // The graphics library is a unit of the program: each program start
  // prepares it afresh.
  runtime_->addUnitInitialisation([graphics = graphics_.get()] { graphics->Reset(); });
}

}  // namespace amber
