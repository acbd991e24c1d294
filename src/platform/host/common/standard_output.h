#pragma once
#include <string>

#include "platform/host/common/output_request.h"

namespace amber::host {

// Whether `path` leads to the process's standard output: one of the names
// for descriptor 1 (/dev/stdout, /dev/fd/1, /proc/self/fd/1) or the very file
// it is open on (the terminal's device, the file it was redirected to). The
// null device never counts: writing there is writing nowhere.
bool IsStandardOutput(const std::string& path);

// Whether any output of the request goes to standard output; the console's
// copy of the text then goes to standard error, so as not to land inside it.
bool WritesToStandardOutput(const OutputRequest& request);

}  // namespace amber::host
