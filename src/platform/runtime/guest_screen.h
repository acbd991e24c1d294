#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/machine/machine.h"

namespace amber::runtime {

// The emulated PC's display and keyboard as a guest program has them through
// its channel (platform/runtime/guest_protocol.h): one request in, one reply
// out, acted on the machine as the BIOS would act on them. Each request costs
// a BIOS call of virtual time; a picture put and a DAC upload wait for the
// vertical retrace, so that they land whole between two refreshes; a hold
// lets virtual time pass refresh by refresh until its end or a key.
class GuestScreen {
 public:
  explicit GuestScreen(machine::Machine& machine) : machine_(machine) {}

  // Acts on one request (its type byte and payload); returns the reply,
  // framed and ready to send.
  std::vector<std::uint8_t> serve(std::span<const std::uint8_t> request);

  // The channel has closed. A guest that changed the display and did not set
  // text mode 3 last leaves it to us: the program that ran it goes on in
  // text mode, as it would after any DOS program of the kind.
  void closed();

  std::uint64_t requests() const { return requests_; }

 private:
  using Reply = std::vector<std::uint8_t>;
  Reply setMode(std::span<const std::uint8_t> payload);
  Reply setDac(std::span<const std::uint8_t> payload);
  Reply putPicture(std::span<const std::uint8_t> payload);
  Reply hold(std::span<const std::uint8_t> payload);
  Reply readKey(std::span<const std::uint8_t> payload);
  Reply refuse(std::uint8_t type, std::uint8_t status);

  machine::Machine& machine_;
  std::uint64_t requests_ = 0;
  bool changedDisplay_ = false;
  bool lastModeText_ = false;  // the guest's last mode set was text mode 3
  bool closed_ = false;
};

}  // namespace amber::runtime
