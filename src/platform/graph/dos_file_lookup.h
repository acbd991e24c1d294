#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace amber::graph {

// The entry of this DOS name in the directory, the way DOS finds it: the
// name compared without regard to case (an entry of exactly that spelling
// first), backslashes in the directory taken as separators, an empty
// directory meaning the current one. Gives the entry's path as the host
// spells it.
std::optional<std::string> FindDosName(std::string_view directory, std::string_view fileName);

// The same for a whole DOS path ("DOCGUTFZ.SBI", "DATA\\FILE.SBI"): the
// directory part taken as it is, the last part found whatever its case.
std::optional<std::string> FindDosPath(std::string_view path);

// Whether a regular file of this DOS name lies in the directory.
bool DosFileExists(std::string_view directory, std::string_view fileName);

}  // namespace amber::graph
