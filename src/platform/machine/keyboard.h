#pragma once
#include <cstdint>
#include <deque>
#include <optional>

namespace amber::machine {

struct Key {
  std::uint8_t scanCode = 0;
  std::uint8_t character = 0;  // 0 for keys without one
};

// The BIOS type-ahead buffer: room for 15 keys; a key typed into a full buffer is lost.
class KeyboardBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;

  bool push(Key key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(key);
    return true;
  }
  bool waiting() const { return !keys_.empty(); }
  std::optional<Key> peek() const {
    if (keys_.empty()) return std::nullopt;
    return keys_.front();
  }
  std::optional<Key> pop() {
    if (keys_.empty()) return std::nullopt;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
  }
  void clear() { keys_.clear(); }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<Key> keys_;
};

}  // namespace amber::machine
