#pragma once
// The viewer's end of the guest screen channel: the display and keyboard of
// the emulated PC that runs it (platform/runtime/guest_protocol.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/runtime/guest_protocol.h"

namespace orbix {

class GuestChannel {
 public:
  // Takes one framed request and returns the framed reply.
  using Exchange = std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& request)>;

  // The channel the environment names, if there is one and it is open.
  static std::optional<GuestChannel> FromEnvironment();
  // A channel served in this same process, where the host cannot start
  // programs (a web page runs the viewer so): the same messages, handed to
  // `exchange` instead of a socket.
  static GuestChannel InProcess(Exchange exchange);

  // Each false (or empty) once the channel is gone or the request refused.
  bool setMode(std::uint8_t biosMode);
  bool setDac(std::uint8_t first, std::span<const std::uint8_t> levels);
  bool putPicture(int x, int y, int width, int height, std::span<const std::uint8_t> pixels);
  std::optional<amber::guest::HoldEnd> hold(std::uint32_t ms);
  // True when a key was waiting (and is now taken).
  std::optional<bool> readKey();

 private:
  explicit GuestChannel(int fd) : fd_(fd) {}
  explicit GuestChannel(Exchange exchange) : fd_(-1), exchange_(std::move(exchange)) {}
  // Sends a framed request; false once the channel is gone.
  bool send(const std::vector<std::uint8_t>& bytes);
  // Reads what has come; false once the channel is gone.
  bool receive();
  // Sends a request and waits for its reply's payload (the status checked).
  std::optional<std::vector<std::uint8_t>> call(amber::guest::MessageWriter& request, amber::guest::Request type);

  int fd_;
  Exchange exchange_;
  amber::guest::MessageFramer framer_;
};

}  // namespace orbix
