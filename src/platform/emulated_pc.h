#pragma once
#include <memory>

#include "platform/machine/machine.h"

namespace amber {

namespace graph {
class GraphicsLibrary;
}
namespace runtime {
class Runtime;
}

// A whole emulated PC: the machine, the runtime running on it and the graphics
// library linked into the program. Constructing one makes it the current PC that
// the facade functions act on; destroying it puts the previous one back.
class EmulatedPc {
 public:
  explicit EmulatedPc(machine::MachineConfig config = {});
  ~EmulatedPc();
  EmulatedPc(const EmulatedPc&) = delete;
  EmulatedPc& operator=(const EmulatedPc&) = delete;

  machine::Machine& machine() { return *machine_; }
  runtime::Runtime& runtime() { return *runtime_; }
  graph::GraphicsLibrary& graphics() { return *graphics_; }

 private:
  std::unique_ptr<machine::Machine> machine_;
  std::unique_ptr<runtime::Runtime> runtime_;
  std::unique_ptr<graph::GraphicsLibrary> graphics_;
  std::unique_ptr<machine::MachineScope> scope_;
  EmulatedPc* previous_;
};

EmulatedPc& CurrentPc();

}  // namespace amber
