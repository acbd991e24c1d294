/*
 * Feeds the machine's trace lines into a file and turns the first stdio failure into a stored
 * error. A non-null stream_ means lines are still being taken, so write() and flush() do nothing
 * after a failure, a commit or a discard. Each of those detaches the sink and clears stream_
 * before handing over to file_, so no later line reaches a stale stream.
 */
#include "platform/host/outputs/trace_file.h"

#include <cerrno>
#include <cstring>

namespace amber::host {

TraceFileOutput::TraceFileOutput(machine::Machine& machine, std::string path)
    : machine_(machine), path_(std::move(path)) {
  std::string why;
  if (!file_.open(path_, &why)) {
    error_ = why;
    return;
  }
  stream_ = file_.stream();
  if (stream_ == nullptr) {
    failed(errno);
    return;
  }
  machine_.trace().setSink(this);
}

// The machine is held by reference and used here, so it must outlive this object.
TraceFileOutput::~TraceFileOutput() { machine_.trace().setSink(nullptr); }

void TraceFileOutput::write(std::string_view line) {
  if (stream_ == nullptr) return;
  if (std::fwrite(line.data(), 1, line.size(), stream_) != line.size()) failed(errno);
}

void TraceFileOutput::flush() {
  if (stream_ == nullptr) return;
  if (std::fflush(stream_) != 0) failed(errno);
}

void TraceFileOutput::failed(int err) {
  // What follows would be lost as well: stop writing, and keep no half.
  machine_.trace().setSink(nullptr);
  stream_ = nullptr;
  std::string message;
  // strerror(0) would describe success, so a zero errno gets a general text.
  file_.fail(err != 0 ? std::strerror(err) : "write failed", &message);
  if (error_.empty()) error_ = message;
}

void TraceFileOutput::finish(machine::Machine& /*machine*/) { flush(); }

void TraceFileOutput::commit() {
  if (!ok() || !file_.isOpen()) return;
  machine_.trace().setSink(nullptr);
  stream_ = nullptr;
  std::string why;
  if (!file_.commit(&why)) error_ = why;
}

void TraceFileOutput::discard() {
  machine_.trace().setSink(nullptr);
  stream_ = nullptr;
  file_.discard();
}

void TraceFileOutput::collectErrors(std::vector<std::string>& into) const {
  CollectFileErrors(error_, file_, into);
}

void TraceFileOutput::pendingPaths(std::vector<std::string>& into) const {
  if (ok() && file_.isOpen() && !straight()) into.push_back(path_);
}

}  // namespace amber::host
