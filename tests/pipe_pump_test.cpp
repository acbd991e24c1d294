// Feeding two pipes to one reader: a reader that takes one stream long before
// the other still gets everything, in order; one that stops or goes away is
// reported, not waited for forever or died of.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "platform/host/outputs/pipe_pump.h"

namespace amber {
namespace {

using host::PipePump;

// Owns both ends of two pipes. A descriptor of -1 means that end is already closed, and copying is
// deleted because two owners would close the same descriptors twice.
class Pipes {
 public:
  Pipes() {
    for (int* p : {picture_, sound_}) {
      if (pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe2");
      // Only the write ends are non-blocking, so a write to a full pipe returns at once. The read
      // ends stay blocking, which lets ReadInto wait for data that has not been sent yet.
      fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
    }
  }
  ~Pipes() {
    for (int fd : {picture_[0], picture_[1], sound_[0], sound_[1]})
      if (fd >= 0) ::close(fd);
  }
  Pipes(const Pipes&) = delete;
  Pipes& operator=(const Pipes&) = delete;

  int pictureIn() const { return picture_[0]; }
  int soundIn() const { return sound_[0]; }
  int pictureOut() const { return picture_[1]; }
  int soundOut() const { return sound_[1]; }
  // With no writer left, a blocked read returns 0, which is how a ReadInto call with upTo 0 comes
  // to its end.
  void closeOut() { closeFd(picture_[1]), closeFd(sound_[1]); }
  void closeIn(bool picture) { closeFd(picture ? picture_[0] : sound_[0]); }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Forgetting the number keeps the destructor from closing it again, when it may already belong
    // to another open file.
    fd = -1;
  }
  int picture_[2] = {-1, -1};
  int sound_[2] = {-1, -1};
};

// The i * 31 term alone would repeat every 256 bytes; i >> 9 adds one more every 512, so blocks
// that are lost or swapped show up. With seed 1, byte 0 is 1, byte 1 is 32 and byte 512 is 2.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> v(size);
  for (std::size_t i = 0; i < size; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 9));
  return v;
}

// Reads `upTo` bytes of one pipe (everything to its end when 0).
void ReadInto(int fd, std::vector<std::uint8_t>& out, std::size_t upTo) {
  std::uint8_t buffer[65536];
  // The limit is the total size of `out`, not the bytes added by this call, so a later call with a
  // larger limit tops the same vector up.
  while (upTo == 0 || out.size() < upTo) {
    const std::size_t want = upTo == 0 ? sizeof buffer : std::min(sizeof buffer, upTo - out.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n <= 0) return;
    out.insert(out.end(), buffer, buffer + n);
  }
}

TEST(PipePump, AReaderThatWantsOneStreamLongBeforeTheOtherGetsBothWhole) {
  constexpr int kChunks = 40;
  constexpr std::size_t kPicture = 300 * 1024;
  constexpr std::size_t kSound = 60 * 1024;
  for (bool soundFirst : {true, false}) {
    SCOPED_TRACE(soundFirst ? "sound first" : "picture first");
    Pipes pipes;
    std::vector<std::uint8_t> picture, sound;
    // The reader takes most of one stream before it looks at the other: far
    // more than the pipes hold while the other one is being written too.
    std::thread reader([&] {
      if (soundFirst) {
        // Nine tenths of the sound is 36 chunks, so 36 pictures (10,800 KiB) must be accepted
        // before the picture pipe is read at all.
        ReadInto(pipes.soundIn(), sound, kSound * kChunks * 9 / 10);
        ReadInto(pipes.pictureIn(), picture, kPicture * kChunks);
      } else {
        ReadInto(pipes.pictureIn(), picture, kPicture * kChunks * 9 / 10);
        ReadInto(pipes.soundIn(), sound, kSound * kChunks);
      }
      // Tops up whichever stream stopped at nine tenths; the one already complete returns at once.
      ReadInto(pipes.pictureIn(), picture, kPicture * kChunks);
      ReadInto(pipes.soundIn(), sound, kSound * kChunks);
      ReadInto(pipes.pictureIn(), picture, 0);  // and nothing more after
      ReadInto(pipes.soundIn(), sound, 0);
    });
    PipePump pump(pipes.pictureOut(), pipes.soundOut());
    pump.setStallLimit(std::chrono::milliseconds(5000));
    std::vector<std::uint8_t> sentPicture, sentSound;
    for (int i = 0; i < kChunks; ++i) {
      const auto p = Pattern(kPicture, static_cast<std::uint8_t>(i));
      const auto s = Pattern(kSound, static_cast<std::uint8_t>(100 + i));
      ASSERT_TRUE(pump.sendPicture(p.data(), p.size())) << pump.error();
      ASSERT_TRUE(pump.sendSound(s.data(), s.size())) << pump.error();
      sentPicture.insert(sentPicture.end(), p.begin(), p.end());
      sentSound.insert(sentSound.end(), s.begin(), s.end());
    }
    // Sends may leave bytes queued, so the queue has to empty before the write ends close. The
    // join comes last, since the reader waits for that close.
    EXPECT_TRUE(pump.drain()) << pump.error();
    pipes.closeOut();
    reader.join();
    EXPECT_TRUE(picture == sentPicture);
    EXPECT_TRUE(sound == sentSound);
  }
}

TEST(PipePump, AReaderThatStopsReadingIsReportedAndMemoryStaysBounded) {
  Pipes pipes;
  PipePump pump(pipes.pictureOut(), pipes.soundOut());
  constexpr std::size_t kLimit = 4 << 20;
  pump.setQueueLimit(kLimit);
  pump.setStallLimit(std::chrono::milliseconds(300));
  const auto p = Pattern(300 * 1024, 1);
  bool sent = true;
  // Nothing reads here, though the read ends stay open. A hundred pictures come to about 29 MiB,
  // far over the 4 MiB limit, so a send has to fail before the loop runs out.
  for (int i = 0; i < 100 && sent; ++i) {
    sent = pump.sendPicture(p.data(), p.size());
    // The margin of one picture allows for a send that starts just under the limit.
    EXPECT_LE(pump.queuedBytes(), kLimit + p.size());
  }
  EXPECT_FALSE(sent);
  EXPECT_NE(pump.error().find("stopped taking input"), std::string::npos) << pump.error();
}

TEST(PipePump, AReaderThatHasGoneIsAnErrorNotASignal) {
  for (bool pictureGone : {true, false}) {
    SCOPED_TRACE(pictureGone ? "picture pipe closed" : "sound pipe closed");
    Pipes pipes;
    // Writing to a pipe with no reader raises SIGPIPE, which by default kills the process, so
    // reaching the checks below is part of the test.
    pipes.closeIn(pictureGone);
    PipePump pump(pipes.pictureOut(), pipes.soundOut());
    const auto data = Pattern(4096, 7);
    const bool ok = pictureGone ? pump.sendPicture(data.data(), data.size()) : pump.sendSound(data.data(), data.size());
    EXPECT_FALSE(ok);
    EXPECT_NE(pump.error().find(pictureGone ? "stopped taking its picture" : "stopped taking its sound"),
              std::string::npos)
        << pump.error();
    // The failure sticks: draining afterwards reports it too.
    EXPECT_FALSE(pump.drain());
  }
}

}  // namespace
}  // namespace amber
