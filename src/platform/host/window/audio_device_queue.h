#pragma once
// What the window's sound output asks of its device: a queue of mono 16-bit
// samples that the device plays from, and the clock its rate is measured
// against. SDL's queued audio in the program; a recorder of what was handed
// over in the tests.
#include <cstddef>
#include <cstdint>

namespace amber::host {

class AudioDeviceQueue {
 public:
  virtual ~AudioDeviceQueue() = default;
  // Appends to the queue; false when the device would not take them.
  virtual bool queue(const std::int16_t* samples, std::size_t count) = 0;
  // Drops everything still waiting in the queue (what the device has taken
  // into its own buffer plays on).
  virtual void clear() = 0;
  virtual std::size_t queuedBytes() const = 0;
  // The device starts playing from the queue (it opens paused).
  virtual void start() = 0;
  // The device's own thread held still, taking nothing and waking for
  // nothing, and let go again (what it plays meanwhile is silence or nothing).
  virtual void hold() = 0;
  virtual void release() = 0;
  // The host's monotonic clock, in nanoseconds.
  virtual std::int64_t nowNanos() const = 0;
};

}  // namespace amber::host
