/*
 * Carries out screen and keyboard requests by exchanging framed messages with a host, over a
 * socket or through a function in the same process. Each request method builds a message and gives
 * it to call(), which sends it and then feeds incoming bytes to framer_ until a whole reply is
 * there. Only one request is under way at a time, and a reply is matched by its type alone, so
 * calls must not overlap on one channel.
 */
#include "guest_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace orbix {

using amber::guest::MessageReader;
using amber::guest::MessageWriter;
using amber::guest::Request;
using amber::guest::Status;

std::optional<GuestChannel> GuestChannel::FromEnvironment() {
  const char* named = std::getenv(amber::guest::kChannelVariable);
  if (named == nullptr || *named == '\0') return std::nullopt;
  char* end = nullptr;
  const long fd = std::strtol(named, &end, 10);
  // Refuses a value with trailing text, such as "3x", as well as numbers out of range.
  if (*end != '\0' || fd < 0 || fd > 1024) return std::nullopt;
  // Fails when no open descriptor has this number.
  if (fcntl(static_cast<int>(fd), F_GETFD) < 0) return std::nullopt;
  int type = 0;
  socklen_t size = sizeof type;
  // The number could belong to an ordinary file or a pipe; only a stream socket passes.
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
    return std::nullopt;
  return GuestChannel(static_cast<int>(fd));
}

GuestChannel GuestChannel::InProcess(Exchange exchange) { return GuestChannel(std::move(exchange)); }

bool GuestChannel::send(const std::vector<std::uint8_t>& bytes) {
  if (exchange_) {
    const std::vector<std::uint8_t> reply = exchange_(bytes);
    // The reply is queued at once, so call() finds it on its first look and never needs receive().
    framer_.add(reply.data(), reply.size());
    return true;
  }
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // The socket may take only part of the data, so the loop goes on from what was sent.
    // MSG_NOSIGNAL turns a closed peer into an error return where SIGPIPE would end the program.
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool GuestChannel::receive() {
  if (exchange_) return false;  // every reply came with its request
  std::uint8_t buffer[256];
  for (;;) {
    const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the other end closed the connection.
    if (n <= 0) return false;
    framer_.add(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

std::optional<std::vector<std::uint8_t>> GuestChannel::call(MessageWriter& request, Request type) {
  if (!send(request.framed())) return std::nullopt;
  for (;;) {
    // The framer is asked before the socket is read: with the reply already buffered, recv would
    // block for bytes that may not come.
    if (auto reply = framer_.next()) {
      // The size is tested first because the type and status bytes are read next. A success
      // without payload returns an empty vector, which still counts as a value for the callers
      // that test has_value().
      if (reply->size() < 2 || (*reply)[0] != (static_cast<std::uint8_t>(type) | amber::guest::kReplyBit) ||
          (*reply)[1] != static_cast<std::uint8_t>(Status::Ok))
        return std::nullopt;
      return std::vector<std::uint8_t>(reply->begin() + 2, reply->end());
    }
    if (framer_.broken() || !receive()) return std::nullopt;
  }
}

bool GuestChannel::setMode(std::uint8_t biosMode) {
  MessageWriter request(static_cast<std::uint8_t>(Request::SetMode));
  request.u8(biosMode);
  return call(request, Request::SetMode).has_value();
}

bool GuestChannel::setDac(std::uint8_t first, std::span<const std::uint8_t> levels) {
  MessageWriter request(static_cast<std::uint8_t>(Request::SetDac));
  // Counts entries of three levels, not bytes: 768 bytes are 256 entries, a number too large for
  // one byte.
  request.u8(first).u16(static_cast<std::uint16_t>(levels.size() / 3)).bytes(levels);
  return call(request, Request::SetDac).has_value();
}

bool GuestChannel::putPicture(int x, int y, int width, int height, std::span<const std::uint8_t> pixels) {
  MessageWriter request(static_cast<std::uint8_t>(Request::PutPicture));
  request.u16(static_cast<std::uint16_t>(x))
      .u16(static_cast<std::uint16_t>(y))
      .u16(static_cast<std::uint16_t>(width))
      .u16(static_cast<std::uint16_t>(height))
      .bytes(pixels);
  return call(request, Request::PutPicture).has_value();
}

std::optional<amber::guest::HoldEnd> GuestChannel::hold(std::uint32_t ms) {
  MessageWriter request(static_cast<std::uint8_t>(Request::Hold));
  request.u32(ms);
  const auto reply = call(request, Request::Hold);
  if (!reply) return std::nullopt;
  MessageReader in(*reply);
  const auto end = static_cast<amber::guest::HoldEnd>(in.u8());
  if (!in.exact()) return std::nullopt;
  return end;
}

std::optional<bool> GuestChannel::readKey() {
  MessageWriter request(static_cast<std::uint8_t>(Request::ReadKey));
  const auto reply = call(request, Request::ReadKey);
  if (!reply) return std::nullopt;
  MessageReader in(*reply);
  const bool taken = in.u8() != 0;
  // The two bytes after the flag are read and dropped, so that they are consumed before exact()
  // judges the reply.
  in.u8();
  in.u8();
  if (!in.exact()) return std::nullopt;
  return taken;
}

}  // namespace orbix
