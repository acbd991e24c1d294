#include "platform/host/outputs/trace_file.h"

#include <cerrno>
#include <cstring>

namespace amber::host {

TraceFileOutput::TraceFileOutput(machine::Machine& machine, std::string path)
    : machine_(machine), path_(std::move(path)) {
  errno = 0;
  file_.open(path_, std::ios::out | std::ios::trunc);
  if (!file_) {
    const int err = errno;
    error_ = "cannot write the trace file " + path_ + (err != 0 ? std::string(": ") + std::strerror(err) : "");
    return;
  }
  machine_.trace().setSink(this);
}

TraceFileOutput::~TraceFileOutput() { machine_.trace().setSink(nullptr); }

void TraceFileOutput::write(std::string_view line) {
  if (!error_.empty()) return;
  file_.write(line.data(), static_cast<std::streamsize>(line.size()));
  check();
}

void TraceFileOutput::flush() {
  if (!error_.empty() || !file_.is_open()) return;
  file_.flush();
  check();
}

void TraceFileOutput::check() {
  if (file_) return;
  // The stream keeps no reason; the last failed write left it in errno.
  const int err = errno;
  error_ = "cannot write the trace file " + path_ + (err != 0 ? std::string(": ") + std::strerror(err) : "");
  // What follows would be lost as well: stop writing.
  machine_.trace().setSink(nullptr);
  file_.close();
}

void TraceFileOutput::finish(machine::Machine& /*machine*/) { flush(); }

void TraceFileOutput::collectErrors(std::vector<std::string>& into) const {
  if (!error_.empty()) into.push_back(error_);
}

}  // namespace amber::host
