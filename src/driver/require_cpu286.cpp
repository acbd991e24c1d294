#include "driver/require_cpu286.h"

#include <cstdint>

#include "platform/runtime/runtime.h"

namespace amber {
namespace {
ProcessorProbe gProbe = nullptr;
}

// Clears bits 12-15 of the flags register and reads them back. The 8086 family
// before the 80286 keeps them at 1; later processors do not (in protected or
// long mode bits 12-13 are the I/O privilege level, which user code cannot
// raise, and 14-15 stay clear).
__attribute__((noinline)) bool FlagsTestSaysPre286() {
#if defined(__x86_64__)
  std::uint64_t flags = 0;
  // Step over the red zone before pushing, so no local data below the stack
  // pointer is overwritten.
  asm volatile(
      "subq $128, %%rsp\n\t"
      "pushfq\n\t"
      "popq %%rax\n\t"
      "andq $-61441, %%rax\n\t"  // clear bits 12-15
      "pushq %%rax\n\t"
      "popfq\n\t"
      "pushfq\n\t"
      "popq %0\n\t"
      "addq $128, %%rsp"
      : "=r"(flags)
      :
      : "rax", "cc", "memory");
  return (flags & 0xF000u) == 0xF000u;
#elif defined(__i386__)
  std::uint32_t flags = 0;
  asm volatile(
      "pushfl\n\t"
      "popl %%eax\n\t"
      "andl $0xFFFF0FFF, %%eax\n\t"
      "pushl %%eax\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %0"
      : "=r"(flags)
      :
      : "eax", "cc", "memory");
  return (flags & 0xF000u) == 0xF000u;
#else
  // Any other processor is far beyond an 80286.
  return false;
#endif
}

void SetProcessorProbe(ProcessorProbe probe) { gProbe = probe; }

void RequireCpu286() {
  const bool pre286 = gProbe ? gProbe() : FlagsTestSaysPre286();
  if (!pre286) return;
  ClrScr();
  WriteLine("You need a 286+ to run this powerful piece of code!");
  Halt(1);
}

}  // namespace amber
