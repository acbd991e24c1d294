#pragma once
#include <string_view>

namespace amber::graph {

// Whether a regular file of this DOS name lies in the directory, the way DOS
// finds it: the name compared without regard to case, backslashes in the
// directory taken as separators, an empty directory meaning the current one.
bool DosFileExists(std::string_view directory, std::string_view fileName);

}  // namespace amber::graph
