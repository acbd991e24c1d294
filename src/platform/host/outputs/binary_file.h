#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/common/output_file.h"

namespace amber::host {

// An output file of little-endian binary records, written under a scratch
// name until it is committed (see OutputFile). Every failure throws
// std::runtime_error naming the file and the system's reason; a file that
// failed is thrown away at once.
class BinaryFile {
 public:
  BinaryFile() = default;
  explicit BinaryFile(const std::string& path) { open(path); }
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  void open(const std::string& path);
  bool isOpen() const { return out_.isOpen(); }
  bool completed() const { return out_.completed(); }
  // Written straight to its target (a device, a pipe): nothing to rename.
  bool straight() const { return out_.straight(); }
  // Whether fields written earlier can be patched (see OutputFile::seekable).
  bool seekable() const { return out_.seekable(); }
  // The file underneath (what a discard left behind, say).
  const OutputFile& file() const { return out_; }
  const std::string& path() const { return path_; }

  void bytes(const void* data, std::size_t count);
  void u8(std::uint8_t v) { bytes(&v, 1); }
  void u16(std::uint16_t v);
  void u32(std::uint32_t v);
  void text(const char* s);  // without its terminating zero
  std::uint64_t position() const { return position_; }
  // Overwrites a 32-bit field written earlier, then returns to the end.
  void patchU32(std::uint64_t offset, std::uint32_t v);
  // Flushes and closes: the file is whole, still under its scratch name.
  void complete();
  // Gives a completed file its name.
  void commit();
  // complete() and commit(): the file is in place only when this returns.
  void close();
  // Throws the file away; what had its name before stays.
  void discard();

 private:
  [[noreturn]] void fail(const char* what);
  [[noreturn]] void failWith(const std::string& message);

  OutputFile out_;
  std::FILE* file_ = nullptr;  // while it may be written
  std::string path_;
  std::uint64_t position_ = 0;
};

}  // namespace amber::host
