#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/common/output_file.h"
#include "platform/host/common/output_port.h"
#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/trace.h"

namespace amber::host {

// Writes the machine's trace to a file as JSON Lines, from construction until
// the run ends, under a scratch name until commit() (see OutputFile). A write
// that fails (the disk full, ...) stops the writing, throws the file away and
// is reported with the file's name and the reason.
class TraceFileOutput : public machine::FrontEnd, public OutputPort, private machine::TraceSink {
 public:
  TraceFileOutput(machine::Machine& machine, std::string path);
  ~TraceFileOutput() override;
  TraceFileOutput(const TraceFileOutput&) = delete;
  TraceFileOutput& operator=(const TraceFileOutput&) = delete;

  void finish(machine::Machine& machine) override;
  void collectErrors(std::vector<std::string>& into) const override;

  bool ok() const { return error_.empty(); }
  const std::string& path() const { return path_; }
  bool straight() const { return file_.straight(); }
  void pendingPaths(std::vector<std::string>& into) const override;
  // Gives the finished trace its name; or throws it away.
  void commit() override;
  void discard() override;

 private:
  void write(std::string_view line) override;
  void flush() override;
  void failed(int err);

  machine::Machine& machine_;
  std::string path_;
  OutputFile file_;
  std::FILE* stream_ = nullptr;
  std::string error_;
};

}  // namespace amber::host
