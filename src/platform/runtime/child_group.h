#pragma once
#include <sys/types.h>

#include <chrono>

namespace amber::runtime {

// A child program that leads a process group of its own, with whatever it
// starts in that group. The group is ended before its leader is reaped: no
// process of it outlives the run, and the group's number cannot pass to
// someone else while we might still signal it.
class ChildGroup {
 public:
  // How long the group has to end after SIGTERM before it is killed.
  static constexpr std::chrono::milliseconds kGrace{500};

  explicit ChildGroup(pid_t leader) : leader_(leader) {}
  ~ChildGroup() { end(); }
  ChildGroup(const ChildGroup&) = delete;
  ChildGroup& operator=(const ChildGroup&) = delete;

  // Whether the leader has ended (it is not reaped for this).
  bool leaderEnded() const;
  // Ends every process of the group still running, SIGTERM first and
  // SIGKILL after the grace, then reaps the leader. Does nothing once done.
  void end();

 private:
  bool anythingRunning() const;
  bool waitUntilGone(std::chrono::milliseconds limit) const;

  pid_t leader_;
  bool reaped_ = false;
};

// Whether any process of the group is running (ended ones awaiting their
// parent's look do not count).
bool GroupHasRunningMembers(pid_t group);

}  // namespace amber::runtime
