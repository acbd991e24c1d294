#pragma once
#include <memory>

#include "platform/graph/graphics_library.h"
#include "platform/machine/current_instance.h"
#include "platform/machine/machine.h"
#include "platform/runtime/runtime_state.h"

namespace amber {

// A whole emulated PC: the machine, the runtime running on it and the graphics
// library linked into the program. Constructing one installs its runtime and
// graphics library as the ones the facade functions act on; destroying it puts
// the previous ones back.
class EmulatedPc {
 public:
  explicit EmulatedPc(machine::MachineConfig config = {});
  EmulatedPc(const EmulatedPc&) = delete;
  EmulatedPc& operator=(const EmulatedPc&) = delete;

  machine::Machine& machine() { return *machine_; }
  runtime::Runtime& runtime() { return *runtime_; }
  graph::GraphicsLibrary& graphics() { return *graphics_; }

 private:
  std::unique_ptr<machine::Machine> machine_;
  std::unique_ptr<runtime::Runtime> runtime_;
  std::unique_ptr<graph::GraphicsLibrary> graphics_;
  machine::CurrentInstance<runtime::Runtime> currentRuntime_;
  machine::CurrentInstance<graph::GraphicsLibrary> currentGraphics_;
};

}  // namespace amber
