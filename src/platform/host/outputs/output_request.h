#pragma once
#include <string>
#include <vector>

#include "platform/host/common/output_request.h"

namespace amber::host {

// What is wrong with a request, found before anything is opened: a file name
// that is empty, a format the name does not tell, one file named for two
// outputs. One message each; none when the request can go ahead. (Whether
// each file can be written shows only when it is opened.)
std::vector<std::string> CheckOutputRequest(const OutputRequest& request);

}  // namespace amber::host
