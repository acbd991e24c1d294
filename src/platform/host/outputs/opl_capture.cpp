#include "platform/host/outputs/opl_capture.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace amber::host {

std::unique_ptr<OplCapture> OplCapture::create(const std::string& path, machine::Nanos origin) {
  const auto dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "dro") return std::make_unique<DroCapture>(path, origin);
  if (ext == "vgm") return std::make_unique<VgmCapture>(path, origin);
  throw std::runtime_error("FM capture " + path + ": unknown format (use a .dro or .vgm file name)");
}

}  // namespace amber::host
