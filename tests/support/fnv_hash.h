#pragma once
// A 64-bit FNV-1a hash, for tests that compare long records (pictures, runs)
// by a short value.
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace amber::testing {

class Fnv1a {
 public:
  void byte(std::uint8_t b) { value_ = (value_ ^ b) * 1099511628211ull; }
  void bytes(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) byte(data[i]);
  }
  void text(std::string_view s) {
    for (const char c : s) byte(static_cast<std::uint8_t>(c));
  }
  // An integer as its 8 bytes, low first, so that the hash does not depend on the host.
  template <typename T, typename = std::enable_if_t<std::is_integral_v<T>>>
  void number(T v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i, u >>= 8) byte(static_cast<std::uint8_t>(u));
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

}  // namespace amber::testing
