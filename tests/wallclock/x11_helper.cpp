// amber_x11_helper: what a test does to a program's window on an X server,
// as a user at the desktop would.
//
//   amber_x11_helper close PID         asks the window of process PID to close
//                                       (WM_DELETE_WINDOW, as a window manager's close button)
//   amber_x11_helper key PID KEYSYM    presses and releases a key in that window
//   amber_x11_helper watch             prints, a line each, every window mapped from now
//                                       on, with its owner's process id (0: unknown)
//   amber_x11_helper title PID         prints the window's title
//   amber_x11_helper grab PID FILE     writes what the server shows in the window, as a binary PPM
//   amber_x11_helper click PID X Y     presses and releases the first mouse button at (X, Y)
//
// A window is the program's when its _NET_WM_PID names the process.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long WindowPid(Display* display, Window window) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && count == 1 && format == 32)
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  if (data != nullptr) XFree(data);
  return pid;
}

// The first window under `top` whose owner is `pid`.
Window FindWindow(Display* display, Window top, long pid) {
  if (WindowPid(display, top) == pid) return top;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, top, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && found == 0; ++i) found = FindWindow(display, children[i], pid);
  if (children != nullptr) XFree(children);
  return found;
}

int Close(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display, window, False, NoEventMask, &event) == 0) return 1;
  XFlush(display);
  return 0;
}

int Key(Display* display, Window window, const char* name) {
  const KeySym sym = XStringToKeysym(name);
  if (sym == NoSymbol) {
    std::fprintf(stderr, "amber_x11_helper: no key called %s\n", name);
    return 2;
  }
  for (const int type : {KeyPress, KeyRelease}) {
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, sym);
    const long mask = type == KeyPress ? KeyPressMask : KeyReleaseMask;
    if (XSendEvent(display, window, True, mask, &event) == 0) return 1;
  }
  XFlush(display);
  return 0;
}

int Title(Display* display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", True);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (netName != None && utf8 != None &&
      XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    std::printf("%.*s\n", static_cast<int>(count), reinterpret_cast<const char*>(data));
    XFree(data);
    return 0;
  }
  if (data != nullptr) XFree(data);
  char* name = nullptr;
  if (XFetchName(display, window, &name) == 0 || name == nullptr) return 1;
  std::printf("%s\n", name);
  XFree(name);
  return 0;
}

int Grab(Display* display, Window window, const char* path) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return 1;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return 1;
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    XDestroyImage(image);
    return 1;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", attributes.width, attributes.height);
  for (int y = 0; y < attributes.height; ++y)
    for (int x = 0; x < attributes.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);  // a 24-bit TrueColor screen: 0xRRGGBB
      const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                    static_cast<unsigned char>(p)};
      std::fwrite(rgb, 1, 3, out);
    }
  XDestroyImage(image);
  return std::fclose(out) == 0 ? 0 : 1;
}

int Click(Display* display, Window window, int x, int y) {
  // The pointer comes there first: a button's place is where the last motion left it.
  XEvent motion{};
  motion.xmotion.type = MotionNotify;
  motion.xmotion.display = display;
  motion.xmotion.window = window;
  motion.xmotion.root = DefaultRootWindow(display);
  motion.xmotion.time = CurrentTime;
  motion.xmotion.x = x;
  motion.xmotion.y = y;
  motion.xmotion.same_screen = True;
  if (XSendEvent(display, window, True, PointerMotionMask, &motion) == 0) return 1;
  for (const int type : {ButtonPress, ButtonRelease}) {
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.subwindow = None;
    event.xbutton.time = CurrentTime;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
    if (XSendEvent(display, window, True, mask, &event) == 0) return 1;
  }
  XFlush(display);
  return 0;
}

int Watch(Display* display) {
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  std::printf("watching\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    std::printf("mapped 0x%lx pid %ld\n", event.xmap.window, WindowPid(display, event.xmap.window));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: amber_x11_helper close PID | key PID KEYSYM | watch | title PID | grab PID FILE | "
                         "click PID X Y\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "amber_x11_helper: no display\n");
    return 1;
  }
  const std::string command = argv[1];
  if (command == "watch") return Watch(display);
  if (argc < 3) return 2;
  const long pid = std::strtol(argv[2], nullptr, 10);
  const Window window = FindWindow(display, DefaultRootWindow(display), pid);
  if (window == 0) {
    std::fprintf(stderr, "amber_x11_helper: process %ld has no window\n", pid);
    return 1;
  }
  int result = 2;
  if (command == "close") result = Close(display, window);
  if (command == "key" && argc >= 4) result = Key(display, window, argv[3]);
  if (command == "title") result = Title(display, window);
  if (command == "grab" && argc >= 4) result = Grab(display, window, argv[3]);
  if (command == "click" && argc >= 5)
    result = Click(display, window, static_cast<int>(std::strtol(argv[3], nullptr, 10)),
                   static_cast<int>(std::strtol(argv[4], nullptr, 10)));
  XCloseDisplay(display);
  return result;
}
