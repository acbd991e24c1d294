/*
 * Finds files on the host by their DOS names. FindDosPath splits a path and hands both parts to
 * FindDosName, which tries the exact spelling first and scans the directory only if that fails.
 * DosFileExists adds a check on what kind of entry was found. A directory that cannot be opened
 * reads as "not found".
 */
#include "platform/graph/dos_file_lookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace amber::graph {
namespace {

// The casts are needed because std::toupper is undefined for negative values, which a plain char
// above 127 may have.
bool SameDosName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::filesystem::path HostDirectory(std::string_view directory) {
  std::string dir(directory);
  std::replace(dir.begin(), dir.end(), '\\', '/');
  return directory.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
}

}  // namespace

std::optional<std::string> FindDosName(std::string_view directory, std::string_view fileName) {
  if (fileName.empty()) return std::nullopt;
  const std::filesystem::path where = HostDirectory(directory);
  std::error_code error;
  const std::filesystem::path exact = where / std::string(fileName);
  // symlink_status does not follow links, so a dangling link counts as found here, while
  // DosFileExists turns it down.
  if (std::filesystem::symlink_status(exact, error).type() != std::filesystem::file_type::not_found && !error)
    return directory.empty() ? std::string(fileName) : exact.string();
  std::filesystem::directory_iterator entries(where, error);
  if (error) return std::nullopt;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (SameDosName(name, fileName)) return directory.empty() ? name : entry.path().string();
  }
  return std::nullopt;
}

// "DATA\FILE.SBI" is cut at index 4 into "DATA" and "FILE.SBI". A path ending in a separator
// leaves an empty name and finds nothing.
std::optional<std::string> FindDosPath(std::string_view path) {
  const auto cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return FindDosName({}, path);
  // "\NAME": in the root directory.
  const std::string_view directory = cut == 0 ? std::string_view("/") : path.substr(0, cut);
  return FindDosName(directory, path.substr(cut + 1));
}

bool DosFileExists(std::string_view directory, std::string_view fileName) {
  const auto found = FindDosName(directory, fileName);
  std::error_code error;
  return found && std::filesystem::is_regular_file(*found, error);
}

}  // namespace amber::graph
