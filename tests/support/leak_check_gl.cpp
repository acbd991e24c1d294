// LeakSanitizer (in a sanitizer build, scripts/sanitize.sh) skips the test
// processes that loaded Mesa's OpenGL: Mesa unloads its driver before the
// exit, and the leaks that driver keeps for the life of the process are then
// known only by addresses that belong to nothing, which no suppression can
// name and which cannot be told from ours. scripts/valgrind.sh checks the
// window front-end's memory, with the driver's frames still named. In any
// other build LeakSanitizer is absent and this is never called.
#include <dlfcn.h>

extern "C" int __lsan_is_turned_off() {
  void* gl = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (gl == nullptr) return 0;
  dlclose(gl);
  return 1;
}
