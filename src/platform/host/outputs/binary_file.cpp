#include "platform/host/outputs/binary_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace amber::host {

BinaryFile::~BinaryFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void BinaryFile::open(const std::string& path) {
  if (file_ != nullptr) close();
  path_ = path;
  position_ = 0;
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) fail("cannot create");
}

void BinaryFile::bytes(const void* data, std::size_t count) {
  if (file_ == nullptr) throw std::runtime_error("write to a closed file (" + path_ + ")");
  if (count > 0 && std::fwrite(data, 1, count, file_) != count) fail("cannot write");
  position_ += count;
}

void BinaryFile::u16(std::uint16_t v) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
  bytes(b, 2);
}

void BinaryFile::u32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  bytes(b, 4);
}

void BinaryFile::text(const char* s) { bytes(s, std::strlen(s)); }

void BinaryFile::patchU32(std::uint64_t offset, std::uint32_t v) {
  if (file_ == nullptr) throw std::runtime_error("write to a closed file (" + path_ + ")");
  const std::uint64_t end = position_;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) fail("cannot seek in");
  position_ = offset;
  u32(v);
  if (std::fseek(file_, static_cast<long>(end), SEEK_SET) != 0) fail("cannot seek in");
  position_ = end;
}

void BinaryFile::close() {
  if (file_ == nullptr) return;
  std::FILE* f = file_;
  file_ = nullptr;
  const bool flushed = std::fflush(f) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) {
    errno = flushed ? errno : flushErrno;
    fail("cannot finish writing");
  }
}

void BinaryFile::fail(const char* what) const {
  throw std::runtime_error(std::string(what) + " " + path_ + ": " + std::strerror(errno));
}

}  // namespace amber::host
