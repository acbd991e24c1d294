#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace amber::host {

// An output file of little-endian binary records. Every failure throws
// std::runtime_error naming the file and the system's reason.
class BinaryFile {
 public:
  BinaryFile() = default;
  explicit BinaryFile(const std::string& path) { open(path); }
  ~BinaryFile();
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  void open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  const std::string& path() const { return path_; }

  void bytes(const void* data, std::size_t count);
  void u8(std::uint8_t v) { bytes(&v, 1); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void text(const char* s);  // without its terminating zero
  std::uint64_t position() const { return position_; }
  // Overwrites a 32-bit field written earlier, then returns to the end.
  void patchU32(std::uint64_t offset, std::uint32_t v);
  // Flushes and closes; the file is complete only when this returns.
  void close();

 private:
  [[noreturn]] void fail(const char* what) const;

  std::FILE* file_ = nullptr;
  std::string path_;
  std::uint64_t position_ = 0;
};

}  // namespace amber::host
