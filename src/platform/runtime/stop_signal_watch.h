#pragma once
// Notes the host's stop signals (SIGINT, SIGTERM, SIGHUP) while a child
// program runs, so that the runtime can end the child, and still hands each
// one on to the handler the host installed for it.
namespace amber::runtime {

// Whether a stop signal came while a watch is on (a child program runs).
bool StopSignalNoted();

class StopSignalWatch {
 public:
  StopSignalWatch();
  ~StopSignalWatch();
  StopSignalWatch(const StopSignalWatch&) = delete;
  StopSignalWatch& operator=(const StopSignalWatch&) = delete;

  // The last stop signal that came while the watch was on, else 0.
  int stopSignal() const;
  // Whether that signal's disposition before the watch was the default one
  // (end the process), so that it must end the process once the child is gone.
  bool defaultFor(int signal) const;

 private:
  bool installed_[3] = {false, false, false};
};

}  // namespace amber::runtime
