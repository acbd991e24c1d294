#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace amber::host {

// Feeds one reader two streams, the picture and the sound, through two
// non-blocking pipes without ever deadlocking on it. The reader takes from
// each pipe as it needs: at times only from one (ffmpeg reads its inputs one
// after the other while it opens them, and later as its muxing asks), and it
// may want more of that one than has been made while the other's pipe is
// full. So both streams are queued here, in memory, and written whenever
// their pipe has room; the caller waits only while more than the queue limit
// is waiting, which keeps memory bounded when the reader is slower than the
// machine. Only one thread, no locks.
//
// What is queued goes into the pipes by reference (vmsplice), not copied a
// second time: the pipe holds the queue's own memory until the reader has
// read it, and only then is that memory let go or used again. A picture of
// 1.8 MB costs the kernel one copy (the reader's), not two and the pages to
// hold it.
//
// A write to a pipe whose reader has gone is an error, not a SIGPIPE.
class PipePump {
 public:
  // The pump neither owns nor closes the descriptors.
  PipePump(int pictureFd, int soundFd);

  // Queue the data (copied) and write what the pipes take now; may wait for
  // the queues to shrink. False once the pump has failed (see error()).
  bool sendPicture(const std::uint8_t* data, std::size_t size);
  bool sendSound(const std::uint8_t* data, std::size_t size);
  // Waits until the reader has read everything queued.
  bool drain();
  // Waits until the reader has read every picture queued; the sound goes on
  // into its pipe meanwhile. The reader takes its inputs in the order of
  // their times, and an encoder holds a few pictures back, so the last of
  // the sound may be read only once the pictures have ended: the caller
  // closes the picture pipe after this, then tells pictureInputClosed() and
  // drains the rest.
  bool drainPictures();
  void pictureInputClosed() { picture_.fd = -1; }

  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t queuedBytes() const { return picture_.queued + sound_.queued; }

  void setQueueLimit(std::size_t bytes) { queueLimit_ = bytes; }
  // The reader is taken to have stopped when neither pipe takes a byte for
  // this long.
  void setStallLimit(std::chrono::milliseconds limit) { stallLimit_ = limit; }
  // Asked whenever a wait for room has lasted `every`: a reader that has run
  // into trouble may stop reading without closing its pipes. A non-empty
  // answer ends the pump with that as its error.
  void setTroubleCheck(std::function<std::string()> check, std::chrono::milliseconds every) {
    troubleCheck_ = std::move(check);
    checkEvery_ = every;
  }

 private:
  struct InPipe {
    std::uint64_t end;  // the stream's byte count at the chunk's end
    std::vector<std::uint8_t> chunk;
  };
  struct Stream {
    int fd = -1;
    const char* what = "";
    std::deque<std::vector<std::uint8_t>> chunks;  // not yet in the pipe
    std::size_t sentOfFront = 0;
    std::size_t queued = 0;
    bool full = false;  // the last write found no room
    std::deque<InPipe> inPipe;  // in the pipe, not yet all read
    std::uint64_t putInPipe = 0;
    std::vector<std::vector<std::uint8_t>> spare;  // memory to use again
  };

  bool send(Stream& s, const std::uint8_t* data, std::size_t size);
  // Writes from the stream's queue until its pipe is full or the queue empty.
  bool flush(Stream& s);
  // Lets go of the chunks the reader has read.
  void release(Stream& s);
  // Writes and waits until at most `limit` bytes are queued, or until what
  // `until` names has been read as well.
  enum class Until { Queued, PicturesRead, AllRead };
  bool waitUntilQueued(std::size_t limit, Until until = Until::Queued);
  bool fail(std::string message);

  Stream picture_;
  Stream sound_;
  std::size_t queueLimit_ = std::size_t{64} << 20;
  std::chrono::milliseconds stallLimit_{60000};
  std::function<std::string()> troubleCheck_;
  std::chrono::milliseconds checkEvery_{100};
  std::string error_;
};

}  // namespace amber::host
