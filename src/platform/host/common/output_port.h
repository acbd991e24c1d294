#pragma once
#include <string>
#include <vector>

namespace amber::host {

// A run's output as the end of the run sees it: the files it wrote under
// scratch names, put in place together or thrown away together. Nothing is
// thrown across it; what goes wrong is kept by the output, as a message
// naming the file and the reason, for its front-end's collectErrors.
class OutputPort {
 public:
  virtual ~OutputPort() = default;
  // The names this output's files would take at commit(): those written
  // whole (or still being written) under scratch names. Files written
  // straight to a device or a pipe, and those that failed, are not among them.
  virtual void pendingPaths(std::vector<std::string>& into) const = 0;
  // After the front-end's finish(): gives every whole file its name.
  virtual void commit() = 0;
  // Throws every file not yet committed away; what had its name stays.
  virtual void discard() = 0;
};

}  // namespace amber::host
