#include "sound/sbi_loader.h"

#include <cstdint>

#include "platform/runtime/runtime.h"

namespace amber {

namespace {
constexpr std::uint16_t kHeaderBytes = 36;  // signature and instrument name, skipped
constexpr std::uint16_t kInstrumentBytes = 11;
constexpr std::size_t kMaxNameLength = 255;
}  // namespace

void LoadSbiInstrument(std::string_view fileName, FmInstrument& instrument) {
  // The name is the caller's copy, held as a short string of at most 255 characters.
  char name[kMaxNameLength];
  const std::size_t length = fileName.size() < kMaxNameLength ? fileName.size() : kMaxNameLength;
  for (std::size_t i = 0; i < length; ++i) name[i] = fileName[i];

  FileRec file;
  Assign(file, std::string_view(name, length));
  if (Reset(file) != 0) return;

  std::uint8_t header[kHeaderBytes];
  std::uint16_t got = 0;
  BlockRead(file, header, kHeaderBytes, got);
  BlockRead(file, instrument.bytes, kInstrumentBytes, got);
  Close(file);
}

}  // namespace amber
