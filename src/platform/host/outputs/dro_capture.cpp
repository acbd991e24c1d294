#include "platform/host/outputs/opl_capture.h"

#include <stdexcept>

namespace amber::host {

namespace {

// The registers of an OPL2: test/timers/CSM, the 18 operators' five register
// groups, the nine channels' three groups and the rhythm register.
bool IsOpl2Register(unsigned reg) {
  if (reg == 0x01 || reg == 0x02 || reg == 0x03 || reg == 0x04 || reg == 0x08 || reg == 0xBD) return true;
  const unsigned group = reg & 0xE0;
  const unsigned index = reg & 0x1F;
  if (group == 0x20 || group == 0x40 || group == 0x60 || group == 0x80 || group == 0xE0)
    return index < 0x16 && (index & 7) < 6;  // operator slots 0-5, 8-13, 16-21
  if (group == 0xA0) return (reg & 0x0F) < 9;  // 0xA0-0xA8, 0xB0-0xB8
  if (group == 0xC0) return reg <= 0xC8;
  return false;
}

constexpr std::uint64_t kNanosPerMs = 1'000'000;

std::uint64_t Millis(machine::Nanos t, machine::Nanos origin) {
  return t <= origin ? 0 : static_cast<std::uint64_t>(t - origin) / kNanosPerMs;
}

}  // namespace

DroCapture::DroCapture(const std::string& path, machine::Nanos origin) : OplCapture(path), origin_(origin) {
  std::uint8_t codemap[128];
  std::uint8_t codes = 0;
  for (unsigned reg = 0; reg < 256; ++reg) {
    codeOf_[reg] = 0xFF;
    if (IsOpl2Register(reg)) {
      codemap[codes] = static_cast<std::uint8_t>(reg);
      codeOf_[reg] = codes++;
    }
  }
  shortDelayCode_ = codes;
  longDelayCode_ = static_cast<std::uint8_t>(codes + 1);

  file_.text("DBRAWOPL");
  file_.u16(2);  // version 2.0
  file_.u16(0);
  pairsOffset_ = file_.position();
  file_.u32(0);  // pairs, filled in by finish()
  file_.u32(0);  // length in ms, filled in by finish()
  file_.u8(0);   // hardware: OPL2
  file_.u8(0);   // format: commands interleaved
  file_.u8(0);   // compression: none
  file_.u8(shortDelayCode_);
  file_.u8(longDelayCode_);
  file_.u8(codes);
  file_.bytes(codemap, codes);
}

DroCapture::~DroCapture() = default;

void DroCapture::delayTo(std::uint64_t ms) {
  // A short delay is 1..256 ms, a long one 256..65536 ms in steps of 256.
  while (ms > ms_) {
    const std::uint64_t gap = ms - ms_;
    if (gap >= 256) {
      const std::uint64_t units = std::min<std::uint64_t>(gap / 256, 256);
      file_.u8(longDelayCode_);
      file_.u8(static_cast<std::uint8_t>(units - 1));
      ms_ += units * 256;
    } else {
      file_.u8(shortDelayCode_);
      file_.u8(static_cast<std::uint8_t>(gap - 1));
      ms_ += gap;
    }
    ++pairs_;
  }
}

void DroCapture::write(machine::Nanos time, std::uint8_t reg, std::uint8_t value) {
  const std::uint8_t code = codeOf_[reg];
  if (code == 0xFF) return;
  delayTo(Millis(time, origin_));
  file_.u8(code);
  file_.u8(value);
  ++pairs_;
}

void DroCapture::complete(machine::Nanos endTime) {
  if (!file_.isOpen() || file_.completed()) return;
  delayTo(Millis(endTime, origin_));
  if (pairs_ > 0xFFFFFFFFull || ms_ > 0xFFFFFFFFull)
    throw std::runtime_error("DRO " + file_.path() + ": the capture is too long for the format");
  file_.patchU32(pairsOffset_, static_cast<std::uint32_t>(pairs_));
  file_.patchU32(pairsOffset_ + 4, static_cast<std::uint32_t>(ms_));
  file_.complete();
}

}  // namespace amber::host
