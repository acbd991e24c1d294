#include "platform/host/headless/sound_outputs.h"

#include <stdexcept>

namespace amber::host {

void WavOutput::audio(const std::int16_t* samples, std::size_t count) {
  if (!error_.empty()) return;
  try {
    writer_.append(samples, count);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void WavOutput::finish(machine::Machine& /*machine*/) {
  if (!writer_.isOpen()) return;
  try {
    writer_.close();
  } catch (const std::exception& e) {
    if (error_.empty()) error_ = e.what();
  }
}

OplCaptureOutput::OplCaptureOutput(machine::Machine& machine, std::string path) : path_(std::move(path)) {
  // Opened at once, so that an unknown extension or an unwritable file is
  // reported before the run; reopened with the right origin if showing starts
  // later (--from).
  capture_ = OplCapture::create(path_, 0);
  machine.fm().addWriteListener([this, &machine](machine::Nanos t, std::uint8_t reg, std::uint8_t val) {
    if (finished_ || !machine.presenting() || !error_.empty()) return;
    try {
      if (machine.presentingSince() != origin_) {
        origin_ = machine.presentingSince();
        capture_.reset();
        capture_ = OplCapture::create(path_, origin_);
      }
      capture_->write(t, reg, val);
    } catch (const std::exception& e) {
      error_ = e.what();
    }
  });
}

void OplCaptureOutput::finish(machine::Machine& machine) {
  if (finished_) return;
  finished_ = true;
  try {
    capture_->finish(machine.now());
  } catch (const std::exception& e) {
    if (error_.empty()) error_ = e.what();
  }
}

}  // namespace amber::host
