#pragma once
#include <string>
#include <vector>

#include "platform/host/common/output_request.h"

namespace amber::host {

// What is wrong with a request, found before anything is opened: a file name
// that is empty, a format the name does not tell, one file named for two
// outputs, an FM capture into a pipe or a socket (its header needs the
// length, known only at the end). One message each; none when the request
// can go ahead. (Whether each file can be written is looked at when the
// outputs are opened, before the run: OutputSet.)
std::vector<std::string> CheckOutputRequest(const OutputRequest& request);

}  // namespace amber::host
