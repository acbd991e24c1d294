#include "platform/host/outputs/sound_outputs.h"

#include <stdexcept>

namespace amber::host {

// The file formats' writers throw on a failed write (and throw the file away);
// the outputs keep the first failure as their error and write no more.

WavOutput::WavOutput(const std::string& path) : path_(path) {
  try {
    writer_.open(path);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void WavOutput::collectErrors(std::vector<std::string>& into) const {
  CollectFileErrors(error_, writer_.file(), into);
}

void WavOutput::pendingPaths(std::vector<std::string>& into) const {
  if (ok() && writer_.isOpen() && !straight()) into.push_back(path_);
}

void WavOutput::audio(const std::int16_t* samples, std::size_t count) {
  if (!error_.empty()) return;
  try {
    writer_.append(samples, count);
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void WavOutput::finish(machine::Machine& /*machine*/) {
  if (!error_.empty() || !writer_.isOpen()) return;
  try {
    writer_.complete();
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void WavOutput::commit() {
  if (!error_.empty() || !writer_.isOpen()) return;
  try {
    writer_.commit();
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

OplCaptureOutput::OplCaptureOutput(machine::Machine& machine, std::string path) : path_(std::move(path)) {
  // Opened at once, so that an unknown extension or an unwritable file is
  // reported before the run; reopened with the right origin if showing starts
  // later (--from).
  try {
    capture_ = OplCapture::create(path_, 0);
  } catch (const std::exception& e) {
    error_ = e.what();
    return;
  }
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

void OplCaptureOutput::collectErrors(std::vector<std::string>& into) const {
  if (capture_)
    CollectFileErrors(error_, capture_->file(), into);
  else if (!error_.empty())
    into.push_back(error_);
}

void OplCaptureOutput::pendingPaths(std::vector<std::string>& into) const {
  if (ok() && capture_ && capture_->file().isOpen() && !straight()) into.push_back(path_);
}

void OplCaptureOutput::finish(machine::Machine& machine) {
  if (finished_ || !capture_) return;
  finished_ = true;
  if (!error_.empty()) return;
  try {
    capture_->complete(machine.now());
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void OplCaptureOutput::commit() {
  // Only a capture that finish() has completed.
  if (!error_.empty() || !capture_ || !finished_) return;
  try {
    capture_->commit();
  } catch (const std::exception& e) {
    error_ = e.what();
  }
}

void OplCaptureOutput::discard() {
  finished_ = true;
  if (capture_) capture_->discard();
}

}  // namespace amber::host
