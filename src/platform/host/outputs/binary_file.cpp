/*
 * Writes binary data, integers low byte first, through a stream borrowed from out_. The order is
 * open, writes, complete, then commit; close() does the last two together. file_ is null whenever
 * writing is not possible, and an I/O failure discards the output before throwing.
 */
#include "platform/host/outputs/binary_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace amber::host {

void BinaryFile::open(const std::string& path) {
  discard();
  path_ = path;
  position_ = 0;
  std::string error;
  if (!out_.open(path, &error)) failWith(error);
  file_ = out_.stream();
  if (file_ == nullptr) fail("cannot write");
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

// Overwrites four bytes at an earlier offset, then returns to the end so that later writes carry
// on there. position_ is put back by hand because u32() advances it from the offset.
void BinaryFile::patchU32(std::uint64_t offset, std::uint32_t v) {
  if (file_ == nullptr) throw std::runtime_error("write to a closed file (" + path_ + ")");
  const std::uint64_t end = position_;
  if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) fail("cannot seek in");
  position_ = offset;
  u32(v);
  if (std::fseek(file_, static_cast<long>(end), SEEK_SET) != 0) fail("cannot seek in");
  position_ = end;
}

void BinaryFile::complete() {
  // Does nothing the second time, so commit() can call it whether or not the caller already has.
  if (!out_.isOpen() || out_.completed()) return;
  // Dropped before completing, so a later write throws instead of using the stream.
  file_ = nullptr;
  std::string error;
  if (!out_.complete(&error)) failWith(error);
}

void BinaryFile::commit() {
  if (!out_.isOpen()) return;
  complete();
  std::string error;
  if (!out_.commit(&error)) failWith(error);
}

void BinaryFile::close() {
  complete();
  commit();
}

void BinaryFile::discard() {
  out_.discard();
  file_ = nullptr;
}

void BinaryFile::fail(const char* what) {
  // Saved first, since building the message or discarding the output may change errno.
  const int err = errno;
  const std::string message = std::string(what) + " " + path_ + ": " + std::strerror(err);
  failWith(message);
}

void BinaryFile::failWith(const std::string& message) {
  discard();
  throw std::runtime_error(message);
}

}  // namespace amber::host
