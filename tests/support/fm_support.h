#pragma once
// Helpers for the FM sound tests: a port recorder in front of the chip, the
// register writes of a trace, tone measurement and a scratch working directory.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/io_bus.h"
#include "platform/machine/machine.h"
#include "platform/machine/trace.h"
#include "support/scratch_dir.h"

namespace amber::testing {

// OPL2 pitch: f = F-number * 49716 / 2^(20 - block).
inline double OplHz(int fNumber, int block) { return fNumber * 49716.0 / std::ldexp(1.0, 20 - block); }

// The instrument file the build makes.
inline std::filesystem::path BuiltInstrument() { return std::filesystem::path(AMBER_BINARY_DIR) / "data" / "DOCGUTFZ.SBI"; }

struct PortAccess {
  bool write;
  std::uint16_t port;
  std::uint8_t value;  // written, or read back
  bool operator==(const PortAccess&) const = default;
};

// Sits on ports 0x388-0x389 in place of the chip, records every access and
// passes it on to the chip.
class PortRecorder : public machine::PortDevice {
 public:
  explicit PortRecorder(machine::Machine& m) : machine_(m) {
    machine_.io().detach(&machine_.fm());
    machine_.io().attach(0x388, 0x389, this);
  }
  ~PortRecorder() override {
    machine_.io().detach(this);
    machine_.io().attach(0x388, 0x389, &machine_.fm());
  }
  PortRecorder(const PortRecorder&) = delete;
  PortRecorder& operator=(const PortRecorder&) = delete;

  std::uint8_t in(std::uint16_t port) override {
    const std::uint8_t v = machine_.fm().in(port);
    accesses.push_back({false, port, v});
    return v;
  }
  void out(std::uint16_t port, std::uint8_t value) override {
    accesses.push_back({true, port, value});
    machine_.fm().out(port, value);
  }

  std::vector<PortAccess> accesses;

 private:
  machine::Machine& machine_;
};

struct RegWrite {
  machine::Nanos time;
  int reg;
  int val;
  bool operator==(const RegWrite& o) const { return reg == o.reg && val == o.val; }  // time not compared
};

inline std::vector<RegWrite> OplWrites(const machine::Trace& trace) {
  std::vector<RegWrite> writes;
  for (const machine::TraceEvent& e : trace.events())
    if (e.ev == "opl") writes.push_back({e.time, static_cast<int>(e.integer("reg")), static_cast<int>(e.integer("val"))});
  return writes;
}

// Index of the sample at or after virtual time t.
inline std::size_t SampleAt(machine::Nanos t) {
  return static_cast<std::size_t>(static_cast<double>(t) * 49716.0 / 1e9);
}

// Amplitude (in sample units) of the component at `hz` in samples [first, last),
// measured through a Hann window; a sine of amplitude A reads about A.
inline double ToneAmplitude(const std::vector<std::int16_t>& s, std::size_t first, std::size_t last, double hz) {
  if (last > s.size()) last = s.size();
  if (last <= first + 1) return 0;
  const std::size_t n = last - first;
  // Two rotating phasors: the probe frequency and the window's cosine.
  const double w = 2 * std::numbers::pi * hz / 49716.0;
  const double v = 2 * std::numbers::pi / static_cast<double>(n - 1);
  double pr = 1, pi = 0, hr = 1, hi = 0;
  const double cw = std::cos(w), sw = std::sin(w), cv = std::cos(v), sv = std::sin(v);
  double re = 0, im = 0, wsum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * hr;
    const double x = hann * s[first + i];
    re += x * pr;
    im -= x * pi;
    wsum += hann;
    const double npr = pr * cw - pi * sw, nhr = hr * cv - hi * sv;
    pi = pr * sw + pi * cw;
    pr = npr;
    hi = hr * sv + hi * cv;
    hr = nhr;
  }
  return 2 * std::hypot(re, im) / wsum;
}

inline double Rms(const std::vector<std::int16_t>& s, std::size_t first, std::size_t last) {
  if (last > s.size()) last = s.size();
  if (last <= first) return 0;
  double sum = 0;
  for (std::size_t i = first; i < last; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(last - first));
}


}  // namespace amber::testing
