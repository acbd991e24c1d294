#pragma once
// The guest screen protocol: how a program that the demo runs uses the
// emulated PC's display and keyboard instead of the host's. The runtime
// serves it, the picture viewer speaks it; docs/guest-screen.md describes it
// for anyone writing another guest. Self-contained (standard headers only),
// so that a guest program can include it on its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace amber::guest {

// A guest finds the channel, a stream socket, on this descriptor; the
// environment variable names it (its value is the descriptor's number). It is
// the one descriptor a child inherits besides its standard ones.
inline constexpr const char* kChannelVariable = "AMBER_GUEST_SCREEN";
inline constexpr int kChannelDescriptor = 3;

// Every message, either way: its length as 4 bytes little-endian, then that
// many bytes: a type byte and the payload. Numbers are little-endian.
inline constexpr std::size_t kLengthBytes = 4;
// The longest message: a picture put covering a whole 640x480 screen.
inline constexpr std::uint32_t kMaxMessage = 1 + 8 + 640 * 480;

// What a guest asks for. Every request gets exactly one reply, whose type is
// the request's with kReplyBit set, its first payload byte a Status.
enum class Request : std::uint8_t {
  SetMode = 1,     // u8 BIOS mode (0x03 text, 0x12 640x480x16, 0x13 320x200x256)
  SetDac = 2,      // u8 first register, u16 count, count x (r, g, b) 6-bit levels
  PutPicture = 3,  // u16 x, y, width, height, then width x height colour indices, row after row
  Hold = 4,        // u32 milliseconds; reply: status, u8 HoldEnd
  ReadKey = 5,     // reply: status, u8 1 if a key was taken (else 0), u8 scan code, u8 character
};
inline constexpr std::uint8_t kReplyBit = 0x80;

enum class Status : std::uint8_t {
  Ok = 0,
  BadMessage = 1,     // unknown type, wrong payload size, unsupported mode
  WrongMode = 2,      // a picture put while the display is in text mode
  OutsideScreen = 3,  // a rectangle or DAC range that does not fit
};

// How a hold ended.
enum class HoldEnd : std::uint8_t {
  TimeUp = 0,
  KeyWaiting = 1,  // the key stays in the buffer for ReadKey
  Break = 2,       // the break key was pressed: the guest should end
};

// Builds one message: the type, then the payload, framed with its length.
class MessageWriter {
 public:
  explicit MessageWriter(std::uint8_t type) : bytes_(kLengthBytes, 0) { bytes_.push_back(type); }

  MessageWriter& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  MessageWriter& u16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    return *this;
  }
  MessageWriter& u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  MessageWriter& bytes(std::span<const std::uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    return *this;
  }
  // The framed message, ready to send.
  const std::vector<std::uint8_t>& framed() {
    const auto length = static_cast<std::uint32_t>(bytes_.size() - kLengthBytes);
    for (std::size_t i = 0; i < kLengthBytes; ++i) bytes_[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return bytes_;
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads the payload of one message; reading past its end gives zeros and
// marks the reader as short.
class MessageReader {
 public:
  explicit MessageReader(std::span<const std::uint8_t> payload) : data_(payload) {}

  std::uint8_t u8() { return take(1) ? data_[pos_ - 1] : 0; }
  std::uint16_t u16() {
    if (!take(2)) return 0;
    return static_cast<std::uint16_t>(data_[pos_ - 2] | data_[pos_ - 1] << 8);
  }
  std::uint32_t u32() {
    if (!take(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(data_[pos_ - 4 + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
  }
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (!take(n)) return {};
    return data_.subspan(pos_ - n, n);
  }
  // Every read got its bytes and nothing is left over.
  bool exact() const { return !short_ && pos_ == data_.size(); }

 private:
  bool take(std::size_t n) {
    if (data_.size() - pos_ < n) {
      short_ = true;
      pos_ = data_.size();
      return false;
    }
    pos_ += n;
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool short_ = false;
};

// Collects the bytes of a stream and hands out the messages in it whole.
class MessageFramer {
 public:
  void add(const std::uint8_t* data, std::size_t count) {
    // What was handed out already goes once it is the larger part, so that
    // many small messages cost no more than their bytes.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
      start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + count);
  }

  // The next whole message (type byte and payload), if one is there. A length
  // of 0 or over kMaxMessage makes the stream unreadable from there on.
  std::optional<std::vector<std::uint8_t>> next() {
    const std::size_t available = buffer_.size() - start_;
    if (broken_ || available < kLengthBytes) return std::nullopt;
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i) length |= static_cast<std::uint32_t>(buffer_[start_ + i]) << (8 * i);
    if (length == 0 || length > kMaxMessage) {
      broken_ = true;
      return std::nullopt;
    }
    if (available < kLengthBytes + length) return std::nullopt;
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + kLengthBytes);
    std::vector<std::uint8_t> message(first, first + length);
    start_ += kLengthBytes + length;
    return message;
  }
  bool broken() const { return broken_; }

 private:
  std::vector<std::uint8_t> buffer_;
  std::size_t start_ = 0;  // where the next message begins in buffer_
  bool broken_ = false;
};

}  // namespace amber::guest
