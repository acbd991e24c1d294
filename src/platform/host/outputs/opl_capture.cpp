/*
 * Picks the capture class for a file name by its extension, ignoring case.
 */
#include "platform/host/outputs/opl_capture.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace amber::host {

std::optional<OplCapture::Format> OplCapture::FormatFor(const std::string& path) {
  const auto dot = path.find_last_of('.');
  const auto slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: "v1.dro/song" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "dro") return Format::Dro;
  if (ext == "vgm") return Format::Vgm;
  return std::nullopt;
}

std::unique_ptr<OplCapture> OplCapture::create(const std::string& path, machine::Nanos origin) {
  const std::optional<Format> format = FormatFor(path);
  // An empty format equals neither value, so an unknown name falls through to the throw.
  if (format == Format::Dro) return std::make_unique<DroCapture>(path, origin);
  if (format == Format::Vgm) return std::make_unique<VgmCapture>(path, origin);
  throw std::runtime_error("FM capture " + path + ": unknown format (use a .dro or .vgm file name)");
}

}  // namespace amber::host
