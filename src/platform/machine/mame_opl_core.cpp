// MAME's YM3812 (the emulator inside AdPlug's CEmuopl), driven directly for
// one correction. This emulator, keying a slot off while it is still at the
// start of its attack (attack rate 0, or keyed on and off within one sample),
// jumps the envelope to full level, where a release rate of 0 then holds it:
// a silent channel becomes a loud one. The chip itself releases from where
// the envelope stands, so such a slot stays silent; after each key-off the
// correction puts it back in the state a reset slot has.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/machine/opl_chip.h"
#include "platform/machine/opl_core.h"

extern "C" {
#include <adplug/fmopl.h>
}

namespace amber::machine {

namespace {

constexpr int kChannels = 9;

class MameCore final : public OplCore {
 public:
  MameCore() : opl_(OPLCreate(OPL_TYPE_YM3812, kClock, OplChip::kSampleRate)) {
    if (opl_ == nullptr) throw std::runtime_error("cannot create the YM3812 emulator");
    OPLResetChip(opl_);
    // Learn the emulator's own envelope states rather than assume them.
    OPL_SLOT& slot = opl_->P_CH[0].SLOT[0];
    silent_ = {slot.evm, slot.evc, slot.eve, slot.evs};
    writeRegister(0xB0, 0x20);
    attackPhase_ = slot.evm;
    attackStart_ = slot.evc;
    OPLResetChip(opl_);
  }
  ~MameCore() override { OPLDestroy(opl_); }
  MameCore(const MameCore&) = delete;
  MameCore& operator=(const MameCore&) = delete;

  void write(std::uint8_t reg, std::uint8_t value) override {
    const bool keyOff = reg >= 0xB0 && reg <= 0xB8 && (value & 0x20) == 0;
    if (!keyOff) {
      writeRegister(reg, value);
      return;
    }
    OPL_CH& channel = opl_->P_CH[reg - 0xB0];
    bool unstarted[2];
    for (int i = 0; i < 2; ++i)
      unstarted[i] = channel.SLOT[i].evm == attackPhase_ && channel.SLOT[i].evc == attackStart_;
    writeRegister(reg, value);
    for (int i = 0; i < 2; ++i) {
      if (!unstarted[i]) continue;
      OPL_SLOT& slot = channel.SLOT[i];
      slot.evc = silent_.counter;
      slot.eve = silent_.end;
      slot.evs = silent_.step;
    }
  }

  void generate(std::int16_t* out, std::size_t count) override {
    for (; owedDraws_ > 0; --owedDraws_) static_cast<void>(std::rand());
    constexpr std::size_t kChunk = 4096;
    while (count > 0) {
      const std::size_t n = std::min(count, kChunk);
      YM3812UpdateOne(opl_, out, static_cast<int>(n));
      // Half scale, as CEmuopl gives it: the same loudness as the Nuked core.
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(out[i] / 2);
      out += n;
      count -= n;
    }
  }

  // This emulator runs an operator's phase only while it sounds, so settled
  // means every envelope at its end (off, no longer stepping) and every
  // feedback memory emptied; in percussion mode the four drum operators whose
  // phase runs regardless must also stand still. Its output is then zero.
  bool settled() const override {
    const bool percussion = (opl_->rythm & 0x20) != 0;
    for (int c = 0; c < kChannels; ++c) {
      const OPL_CH& channel = opl_->P_CH[c];
      for (const OPL_SLOT& slot : channel.SLOT)
        if (slot.evc != silent_.counter || slot.eve != silent_.end || slot.evs != silent_.step) return false;
      // Channels 7 and 8 are drums in percussion mode; their feedback memory is not used there.
      const bool melodic = !percussion || c < 7;
      if (melodic && (channel.op1_out[0] != 0 || channel.op1_out[1] != 0)) return false;
    }
    if (percussion) {
      const OPL_CH& ch7 = opl_->P_CH[7];
      const OPL_CH& ch8 = opl_->P_CH[8];
      if (ch7.fc != 0 || ch8.fc != 0 || ch7.SLOT[0].Incr != 0 || ch8.SLOT[0].Incr != 0) return false;
    }
    return true;
  }

  void hold(std::int16_t* out, std::size_t count) override {
    // The tremolo and vibrato counters step every sample, wrapping at 2^32.
    const auto n = static_cast<UINT32>(count);
    opl_->amsCnt = static_cast<INT32>(static_cast<UINT32>(opl_->amsCnt) + n * static_cast<UINT32>(opl_->amsIncr));
    opl_->vibCnt = static_cast<INT32>(static_cast<UINT32>(opl_->vibCnt) + n * static_cast<UINT32>(opl_->vibIncr));
    // In percussion mode the emulator draws its noise from the C library's
    // rand(), once a sample. The draws are owed, and made before the
    // emulator next runs, so that the next drum hears the noise it would
    // have; nothing else in the program draws from rand().
    if ((opl_->rythm & 0x20) != 0) owedDraws_ += count;
    std::fill(out, out + count, std::int16_t{0});
  }

 private:
  static constexpr int kClock = 3'579'545;  // the AdLib's crystal: 49716 Hz x 72
  struct Envelope {
    UINT8 phase;
    INT32 counter, end, step;
  };
  void writeRegister(std::uint8_t reg, std::uint8_t value) {
    OPLWrite(opl_, 0, reg);
    OPLWrite(opl_, 1, value);
  }

  FM_OPL* opl_;
  Envelope silent_{};
  UINT8 attackPhase_ = 0;
  INT32 attackStart_ = 0;
  std::uint64_t owedDraws_ = 0;
};

}  // namespace

std::unique_ptr<OplCore> MakeMameCore() { return std::make_unique<MameCore>(); }

}  // namespace amber::machine
