#include "platform/host/window/alsa_quiet.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string_view>
#include <utility>

namespace amber::host {
namespace {

// The shape of ALSA's error handler (snd_lib_error_handler_t in
// alsa/error.h): the source file, line and function that complain, an error
// code, and a printf format with its arguments.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

std::mutex& ComplaintMutex() {
  static std::mutex mutex;
  return mutex;
}

struct Complaints {
  std::string device;  // the newest of the device layer's own (snd_pcm_...)
  std::string any;     // the newest of all
};

Complaints& Kept() {
  static Complaints kept;
  return kept;
}

// A failed open mostly says why last in the device layer's own words
// ("Unknown PCM default"); around that come many complaints of looking
// through the configuration (for devices to list, too, which ALSA's own
// handler would not even have printed). ALSA may complain from SDL's threads.
void KeepComplaint(const char* /*file*/, int /*line*/, const char* function, int /*err*/, const char* fmt, ...) {
  if (fmt == nullptr) return;
  char text[512];
  va_list args;
  va_start(args, fmt);
  const int n = std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (n <= 0) return;
  const std::lock_guard lock(ComplaintMutex());
  Kept().any = text;
  if (function != nullptr && std::string_view(function).starts_with("snd_pcm")) Kept().device = text;
}

bool Install() {
  // Kept loaded for the process's lifetime: the handler is set in this copy
  // of the library, which SDL's dlopen of the same name then shares.
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  const auto set = reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
  if (set == nullptr) return false;
  return set(&KeepComplaint) == 0;
}

}  // namespace

void QuietAlsa() {
  static const bool installed = Install();
  (void)installed;
}

std::string TakeAlsaComplaint() {
  const std::lock_guard lock(ComplaintMutex());
  Complaints taken;
  std::swap(taken, Kept());
  return taken.device.empty() ? taken.any : taken.device;
}

std::string NoSoundMessage(const std::string& why) {
  std::string message = "amber-horizon: no sound: ";
  message += why.empty() ? "no audio device" : why;
  const std::string complaint = TakeAlsaComplaint();
  if (!complaint.empty()) message += " (" + complaint + ")";
  return message;
}

}  // namespace amber::host
