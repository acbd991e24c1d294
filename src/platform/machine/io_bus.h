#pragma once
#include <cstdint>
#include <vector>

namespace amber::machine {

// A device that answers on a range of I/O ports.
class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual std::uint8_t in(std::uint16_t port) = 0;
  virtual void out(std::uint16_t port, std::uint8_t value) = 0;
};

// The ISA bus: routes port accesses to the devices plugged into it. A port with
// no device reads 0xFF (a floating bus) and drops writes.
class IoBus {
 public:
  void attach(std::uint16_t first, std::uint16_t last, PortDevice* device) {
    ranges_.push_back({first, last, device});
  }
  void detach(PortDevice* device) {
    std::erase_if(ranges_, [device](const Range& r) { return r.device == device; });
  }
  std::uint8_t in(std::uint16_t port) {
    if (PortDevice* d = find(port)) return d->in(port);
    return 0xFF;
  }
  void out(std::uint16_t port, std::uint8_t value) {
    if (PortDevice* d = find(port)) d->out(port, value);
  }

 private:
  struct Range {
    std::uint16_t first, last;
    PortDevice* device;
  };
  PortDevice* find(std::uint16_t port) const {
    for (const Range& r : ranges_)
      if (port >= r.first && port <= r.last) return r.device;
    return nullptr;
  }
  std::vector<Range> ranges_;
};

}  // namespace amber::machine
