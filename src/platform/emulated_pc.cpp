#include "platform/emulated_pc.h"

#include "platform/graph/graphics_library.h"
#include "platform/runtime/runtime_state.h"

namespace amber {
namespace {
EmulatedPc* gCurrentPc = nullptr;
}

EmulatedPc::EmulatedPc(machine::MachineConfig config)
    : machine_(std::make_unique<machine::Machine>(config)),
      runtime_(std::make_unique<runtime::Runtime>(*machine_)),
      graphics_(std::make_unique<graph::GraphicsLibrary>(*machine_)),
      scope_(std::make_unique<machine::MachineScope>(*machine_)),
      previous_(gCurrentPc) {
  gCurrentPc = this;
}

EmulatedPc::~EmulatedPc() { gCurrentPc = previous_; }

EmulatedPc& CurrentPc() { return *gCurrentPc; }

}  // namespace amber
