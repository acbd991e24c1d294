#include "platform/graph/dos_file_lookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace amber::graph {
namespace {

bool SameDosName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool DosFileExists(std::string_view directory, std::string_view fileName) {
  std::string dir(directory);
  std::replace(dir.begin(), dir.end(), '\\', '/');
  const std::filesystem::path where = directory.empty() ? std::filesystem::path(".") : std::filesystem::path(dir);
  std::error_code error;
  std::filesystem::directory_iterator entries(where, error);
  if (error) return false;
  for (const auto& entry : entries) {
    if (!SameDosName(entry.path().filename().string(), fileName)) continue;
    if (entry.is_regular_file(error)) return true;
  }
  return false;
}

}  // namespace amber::graph
