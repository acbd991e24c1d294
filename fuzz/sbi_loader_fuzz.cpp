// The instrument loader on files of any contents and size: each input is
// written to a file that the loader then reads into an instrument held
// between two guards. The loader may replace only the instrument bytes the
// file holds (offsets 36..46), each with the file's byte; everything else
// keeps its value, nothing is left open, nothing crashes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/emulated_pc.h"
#include "platform/runtime/runtime_state.h"
#include "sound/sbi_loader.h"

namespace {

constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::uint8_t kGuard = 0x5A;
constexpr std::size_t kHeader = 36;
constexpr std::size_t kInstrumentBytes = 11;

struct Guarded {
  std::uint8_t before[16];
  amber::FmInstrument instrument;
  std::uint8_t after[16];
};

struct Harness {
  amber::EmulatedPc pc;
  std::string file;

  Harness() {
    pc.runtime().setEchoToStdout(false);
    pc.runtime().startUp();
    char dir[] = "/tmp/amber-sbi-fuzz-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    file = std::string(dir) + "/DOCGUTFZ.SBI";
  }
  static int LowestFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(fd);
    return fd;
  }
};

Harness& TheHarness() {
  static Harness* harness = new Harness;
  return *harness;
}

void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "sbi_loader_fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = TheHarness();
  const int fd = open(h.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(fd >= 0, "cannot write the input file");
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    Check(n > 0, "cannot write the input file");
    written += static_cast<std::size_t>(n);
  }
  close(fd);

  Guarded g;
  std::memset(&g, kUntouched, sizeof g);
  std::memset(g.before, kGuard, sizeof g.before);
  std::memset(g.after, kGuard, sizeof g.after);
  const int freeBefore = Harness::LowestFreeDescriptor();
  amber::LoadSbiInstrument(h.file, g.instrument);
  const int freeAfter = Harness::LowestFreeDescriptor();

  for (std::size_t i = 0; i < sizeof g.before; ++i) Check(g.before[i] == kGuard, "wrote before the instrument");
  for (std::size_t i = 0; i < sizeof g.after; ++i) Check(g.after[i] == kGuard, "wrote after the instrument");
  for (std::size_t i = 0; i < kInstrumentBytes; ++i) {
    if (kHeader + i < size)
      Check(g.instrument.bytes[i] == data[kHeader + i], "an instrument byte is not the file's");
    else
      Check(g.instrument.bytes[i] == kUntouched, "a byte beyond the file was replaced");
  }
  Check(freeAfter == freeBefore, "the file was left open");
  return 0;
}
