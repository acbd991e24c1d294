#pragma once
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/trace.h"

namespace amber::host {

// Writes the machine's trace to a file as JSON Lines, from construction until
// the run ends. A write that fails (the disk full, ...) stops the writing and
// is reported with the file's name and the reason.
class TraceFileOutput : public machine::FrontEnd, private machine::TraceSink {
 public:
  TraceFileOutput(machine::Machine& machine, std::string path);
  ~TraceFileOutput() override;
  TraceFileOutput(const TraceFileOutput&) = delete;
  TraceFileOutput& operator=(const TraceFileOutput&) = delete;

  void finish(machine::Machine& machine) override;
  void collectErrors(std::vector<std::string>& into) const override;

 private:
  void write(std::string_view line) override;
  void flush() override;
  void check();

  machine::Machine& machine_;
  std::string path_;
  std::ofstream file_;
  std::string error_;
};

}  // namespace amber::host
