// LeakSanitizer (in a sanitizer build, scripts/sanitize.sh) skips the test
// processes that drew with Mesa's OpenGL through GLX in their own process:
// there its stop-the-world tracer can crash walking a thread's dynamic TLS
// ("Tracer caught signal 11", from a TLS block it takes to start at 0x2996),
// and the process ends in a sanitizer failure instead of a verdict. The
// window keeps Mesa loaded once it has used it (host/window/presenter.cpp),
// so this check finds it at the exit. The program's own window runs, in
// processes of their own, keep the leak check; scripts/valgrind.sh checks the
// window front-end's memory as well. In any other build LeakSanitizer is
// absent and this is never called.
#include <dlfcn.h>

extern "C" int __lsan_is_turned_off() {
  void* gl = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (gl == nullptr) return 0;
  dlclose(gl);
  return 1;
}
