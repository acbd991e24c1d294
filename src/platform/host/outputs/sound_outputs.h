#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/host/common/output_port.h"
#include "platform/host/outputs/opl_capture.h"
#include "platform/host/outputs/wav_writer.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"

namespace amber::host {

// Writes the run's sound to a WAV file as the machine hands it over; the
// file takes its name at commit().
class WavOutput : public machine::FrontEnd, public OutputPort {
 public:
  explicit WavOutput(const std::string& path);
  bool wantsAudio() const override { return error_.empty(); }
  void audio(const std::int16_t* samples, std::size_t count) override;
  void finish(machine::Machine& machine) override;
  void collectErrors(std::vector<std::string>& into) const override;

  bool ok() const { return error_.empty(); }
  const std::string& path() const { return path_; }
  // Written straight to a device or pipe: what went there stays.
  bool straight() const { return writer_.straight(); }
  void pendingPaths(std::vector<std::string>& into) const override;
  void commit() override;
  void discard() override { writer_.discard(); }

 private:
  std::string path_;
  WavWriter writer_;
  std::string error_;
};

// Captures the FM register writes made while the run is being shown, timed
// from the moment showing began; the file takes its name at commit().
class OplCaptureOutput : public machine::FrontEnd, public OutputPort {
 public:
  OplCaptureOutput(machine::Machine& machine, std::string path);
  void finish(machine::Machine& machine) override;
  void collectErrors(std::vector<std::string>& into) const override;

  bool ok() const { return error_.empty(); }
  const std::string& path() const { return path_; }
  bool straight() const { return capture_ && capture_->straight(); }
  void pendingPaths(std::vector<std::string>& into) const override;
  void commit() override;
  void discard() override;

 private:
  std::string path_;
  std::unique_ptr<OplCapture> capture_;
  std::string error_;
  machine::Nanos origin_ = 0;
  bool finished_ = false;
};

}  // namespace amber::host
