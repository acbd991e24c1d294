// The SDL window front-end, run for real on a virtual X server.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
// Xlib's macro would stand for 0 in an enumerator named None.
#undef None

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/common/frame_to_rgb.h"
#include "platform/host/common/png_writer.h"
#include "platform/host/common/stop_signals.h"
#include "platform/host/window/audio_out.h"
#include "platform/host/window/key_map.h"
#include "platform/host/window/pacing.h"
#include "platform/host/window/presenter.h"
#include "platform/host/window/window_front_end.h"
#include "platform/machine/machine.h"
#include "platform/machine/video_mode.h"
#include "scenes/vector/star_field.h"
#include "support/png_file.h"
#include "support/private_display.h"
#include "support/scratch_dir.h"
#include "support/test_pc.h"

extern char** environ;

namespace amber {
namespace {

using host::RgbImage;
using testing::ReadPng;
using host::WindowFrontEnd;
using host::WindowOptions;
using Rgb = std::array<std::uint8_t, 3>;

// The size of screen 0 as SDL's X11 driver sees it on the current DISPLAY.
std::pair<int, int> ScreenSize() {
  if (SDL_VideoInit("x11") != 0) return {0, 0};
  SDL_DisplayMode mode{};
  const int ok = SDL_GetDesktopDisplayMode(0, &mode);
  SDL_VideoQuit();
  return ok == 0 ? std::pair<int, int>{mode.w, mode.h} : std::pair<int, int>{0, 0};
}

// What the X server itself shows in a window: read back with XGetImage, so
// that what counts is what reached the display, not a back buffer.
RgbImage ServerPixels(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  // SDL has libX11 loaded already; take the functions from it.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return {};
  using GetImage = void* (*)(Display*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
  using GetPixel = unsigned long (*)(void*, int, int);
  using DestroyImage = int (*)(void*);
  using Sync = int (*)(Display*, int);
  const auto getImage = reinterpret_cast<GetImage>(dlsym(x11, "XGetImage"));
  const auto getPixel = reinterpret_cast<GetPixel>(dlsym(x11, "XGetPixel"));
  const auto destroyImage = reinterpret_cast<DestroyImage>(dlsym(x11, "XDestroyImage"));
  const auto sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
  using GetGeometry = int (*)(Display*, unsigned long, unsigned long*, int*, int*, unsigned*, unsigned*, unsigned*,
                              unsigned*);
  const auto getGeometry = reinterpret_cast<GetGeometry>(dlsym(x11, "XGetGeometry"));
  RgbImage out;
  if (getImage && getPixel && destroyImage && sync && getGeometry) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window, &w, &h);
    sync(info.info.x11.display, 0);
    unsigned long root = 0;
    int gx = 0, gy = 0;
    unsigned gw = 0, gh = 0, border = 0, depth = 0;
    getGeometry(info.info.x11.display, info.info.x11.window, &root, &gx, &gy, &gw, &gh, &border, &depth);
    // With no window manager, fullscreen is only SDL's bookkeeping: the
    // server's window keeps its size. Nothing to read back then.
    if (static_cast<int>(gw) != w || static_cast<int>(gh) != h) {
      dlclose(x11);
      return out;
    }
    constexpr int kZPixmap = 2;
    if (void* image = getImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(w),
                               static_cast<unsigned>(h), ~0ul, kZPixmap)) {
      out.width = w;
      out.height = h;
      out.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const unsigned long p = getPixel(image, x, y);  // a 24-bit TrueColor screen: 0xRRGGBB
          const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
          out.rgb[i] = static_cast<std::uint8_t>(p >> 16);
          out.rgb[i + 1] = static_cast<std::uint8_t>(p >> 8);
          out.rgb[i + 2] = static_cast<std::uint8_t>(p);
        }
      destroyImage(image);
    }
  }
  dlclose(x11);
  return out;
}

// ---------------------------------------------------------------------------

Rgb Expand(machine::Rgb6 c) {
  return {machine::Expand6To8(c.r), machine::Expand6To8(c.g), machine::Expand6To8(c.b)};
}
constexpr Rgb kBlack{0, 0, 0};

std::string Show(const Rgb& c) {
  return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (testing::PrivateDisplay::Available()) server_ = new testing::PrivateDisplay();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!testing::PrivateDisplay::Available()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(server_, nullptr);
    ASSERT_TRUE(server_->running()) << "Xvfb did not start";
    // The window goes to our own server.
    ASSERT_EQ(ScreenSize(), (std::pair<int, int>{1280, 1024})) << server_->name() << " " << SDL_GetError();
  }

  // Opens a 640x480 window on the test PC's machine, saving screenshots in dir.
  void open(bool sound = false, host::PresenterKind presenter = host::PresenterKind::Auto) {
    WindowOptions options;
    options.scale = 1;
    options.sound = sound;
    options.presenter = presenter;
    options.screenshotDirectory = dir.path().string();
    window.emplace(options);
    std::string error;
    ASSERT_TRUE(window->open(&error)) << error;
    machine().setFrontEnd(&*window);
  }
  void closeWindow() {
    machine().setFrontEnd(nullptr);
    window.reset();
  }

  machine::Machine& machine() { return pc.machine(); }
  machine::VideoAdapter& video() { return pc.video(); }

  void refresh() { machine().advance(machine().nextRefreshTime() - machine().now()); }
  // Lets n refreshes pass, then more until the newest one has been shown: a
  // refresh whose successor is already due when it comes (a loaded host) is
  // skipped, as it should be, and the window shows the next one instead.
  void refreshes(int n) {
    for (int i = 0; i < n; ++i) refresh();
    for (int extra = 0; extra < 100 && lastPresented() != machine().refreshCount(); ++extra) refresh();
  }
  std::uint64_t lastPresented() const {
    const auto& events = const_cast<testing::TestPc&>(pc).trace().events();
    for (auto e = events.rbegin(); e != events.rend(); ++e)
      if (e->ev == "present") return static_cast<std::uint64_t>(e->integer("frame"));
    return 0;
  }

  // The colour at (x, y) of the window as the X server shows it, checked
  // against what the front-end itself drew. (Where the server cannot tell,
  // in fullscreen with no window manager, what the front-end drew.)
  Rgb shownAt(int x, int y) {
    const RgbImage own = window->captureWindow();
    const RgbImage server = ServerPixels(window->window());
    const RgbImage& image = server.width > 0 ? server : own;
    EXPECT_GT(image.width, x);
    EXPECT_GT(image.height, y);
    if (x >= image.width || y >= image.height) return {1, 2, 3};
    if (server.width > 0 && x < own.width && y < own.height) {
      EXPECT_EQ(own.at(x, y), server.at(x, y)) << "drawn but not shown at " << x << "," << y;
    }
    return image.at(x, y);
  }

  void fill(int x0, int y0, int x1, int y1, std::uint8_t colour) {
    for (int y = y0; y <= y1; ++y) video().fillSpan(y, x0, x1, colour);
  }

  void pushKey(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.windowID = SDL_GetWindowID(window->window());
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    e.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }

  static inline testing::PrivateDisplay* server_ = nullptr;
  testing::ScratchDir dir{"window"};
  testing::TestPc pc{[] {
    machine::MachineConfig c;
    c.timeOfDaySeconds = 12 * 3600.0;
    return c;
  }()};
  std::optional<WindowFrontEnd> window;
};

// Both ways of drawing into the window: through a renderer and straight into its pixels.
class WindowPictureTest : public WindowTest, public ::testing::WithParamInterface<host::PresenterKind> {};

INSTANTIATE_TEST_SUITE_P(Presenters, WindowPictureTest,
                         ::testing::Values(host::PresenterKind::Renderer, host::PresenterKind::Surface),
                         [](const ::testing::TestParamInfo<host::PresenterKind>& param) {
                           return param.param == host::PresenterKind::Renderer ? "Renderer" : "Surface";
                         });

TEST_P(WindowPictureTest, ShowsEveryModeAtFourByThreeInItsDacColours) {
  open(false, GetParam());
  const auto& dac = video().dac();

  // 640x480x16: one window pixel per emulated pixel.
  machine().setVideoMode(machine::kMode640x480x16);
  video().setDac(1, {10, 20, 30});
  fill(100, 50, 199, 149, 4);
  fill(600, 440, 639, 479, 14);
  fill(0, 0, 0, 0, 1);
  refreshes(3);
  EXPECT_EQ(shownAt(150, 100), Expand(dac[4])) << Show(shownAt(150, 100));
  EXPECT_EQ(shownAt(100, 50), Expand(dac[4]));
  EXPECT_EQ(shownAt(99, 50), kBlack);
  EXPECT_EQ(shownAt(639, 479), Expand(dac[14]));
  EXPECT_EQ(shownAt(0, 0), (Rgb{40, 81, 121}));  // 6-bit levels widened as (v << 2) | (v >> 4)
  EXPECT_EQ(shownAt(1, 0), kBlack);

  // A DAC change alone changes what the window shows.
  video().setDac(4, {63, 0, 63});
  refreshes(2);
  EXPECT_EQ(shownAt(150, 100), (Rgb{255, 0, 255}));
  // One made while the beam is on row 100 shows from row 100 down: every
  // refresh torn alike, magenta above and green below.
  const machine::Nanos period = std::llround(1e9 / 59.94);
  for (int i = 0; i < 100 && (i < 2 || lastPresented() != machine().refreshCount()); ++i) {
    refresh();
    video().setDac(4, {63, 0, 63});
    machine().advanceTo(machine().nextRefreshTime() - period + std::llround((45 + 100) * static_cast<double>(period) / 525));
    video().setDac(4, {0, 63, 0});
  }
  EXPECT_EQ(shownAt(150, 99), (Rgb{255, 0, 255}));
  EXPECT_EQ(shownAt(150, 100), (Rgb{0, 255, 0}));
  EXPECT_EQ(shownAt(150, 149), (Rgb{0, 255, 0}));
  video().setDac(4, {63, 0, 63});
  refreshes(2);
  EXPECT_EQ(shownAt(150, 149), (Rgb{255, 0, 255}));
  // So does a change to a few rows, and the rest stays as it was.
  fill(300, 300, 309, 301, 14);
  refreshes(1);
  EXPECT_EQ(shownAt(305, 301), Expand(dac[14]));
  EXPECT_EQ(shownAt(305, 302), kBlack);
  EXPECT_EQ(shownAt(150, 100), (Rgb{255, 0, 255}));
  EXPECT_EQ(shownAt(639, 479), Expand(dac[14]));
  // Erased, it is gone from the next refresh the beam draws.
  fill(300, 300, 309, 301, 0);
  refreshes(2);
  EXPECT_EQ(shownAt(305, 301), kBlack);

  // 320x200x256: each pixel 2 wide and 2.4 high.
  machine().setVideoMode(machine::kMode320x200x256);
  video().setDac(40, {63, 32, 0});
  fill(160, 100, 169, 109, 40);  // window x 320..339, y 240..263
  fill(319, 199, 319, 199, 15);
  refreshes(3);
  EXPECT_EQ(shownAt(330, 252), (Rgb{255, 130, 0}));
  EXPECT_EQ(shownAt(320, 241), (Rgb{255, 130, 0}));
  EXPECT_EQ(shownAt(339, 262), (Rgb{255, 130, 0}));
  EXPECT_EQ(shownAt(319, 252), kBlack);
  EXPECT_EQ(shownAt(340, 252), kBlack);
  EXPECT_EQ(shownAt(330, 238), kBlack);
  EXPECT_EQ(shownAt(330, 265), kBlack);
  // 2.4 lines a row do not divide evenly: where one row meets the next, a
  // window line mixes the two, in the share of it each covers.
  for (const auto& [y, orange] : {std::pair{239, false}, std::pair{240, true}, std::pair{263, true}, std::pair{264, false}}) {
    const Rgb mixed = shownAt(330, y);
    EXPECT_EQ(mixed[2], 0) << y;
    EXPECT_GT(mixed[0], 0) << y;
    EXPECT_LT(mixed[0], 255) << y;
    EXPECT_EQ(mixed[0] > 128, orange) << y << " " << Show(mixed);
  }
  EXPECT_EQ(shownAt(638, 478), Expand(dac[15]));
  EXPECT_EQ(shownAt(637, 478), kBlack);

  // 80x25 text: 720x400 squeezed to 640 wide and stretched to 480 high; a cell
  // is 8 by 19.2 window pixels.
  machine().setVideoMode(machine::kModeText80x25);
  video().setCell(1, 1, {' ', 0x40});  // red background
  refreshes(3);
  EXPECT_EQ(shownAt(12, 28), Expand(dac[4]));
  EXPECT_EQ(shownAt(8, 20), Expand(dac[4]));
  EXPECT_EQ(shownAt(15, 37), Expand(dac[4]));
  EXPECT_EQ(shownAt(12, 17), kBlack);
  EXPECT_EQ(shownAt(12, 40), kBlack);
  EXPECT_EQ(shownAt(5, 28), kBlack);
  EXPECT_EQ(shownAt(18, 28), kBlack);
}

TEST_P(WindowPictureTest, KeepsFourByThreeWithBlackBarsWhenResizedOrFullscreen) {
  open(false, GetParam());
  machine().setVideoMode(machine::kMode640x480x16);
  fill(0, 0, 639, 479, 15);
  refreshes(2);
  EXPECT_EQ(window->pictureRect(), (host::PixelRect{0, 0, 640, 480}));

  // (Kept on the screen, where the server has its pixels to read back.)
  SDL_SetWindowPosition(window->window(), 0, 0);
  SDL_SetWindowSize(window->window(), 1000, 480);
  refreshes(3);
  ASSERT_EQ(window->pictureRect(), (host::PixelRect{180, 0, 640, 480}));
  const Rgb white = Expand(video().dac()[15]);
  EXPECT_EQ(shownAt(179, 240), kBlack);
  EXPECT_EQ(shownAt(180, 240), white);
  EXPECT_EQ(shownAt(819, 240), white);
  EXPECT_EQ(shownAt(820, 240), kBlack);

  SDL_SetWindowSize(window->window(), 800, 1000);
  refreshes(3);
  ASSERT_EQ(window->pictureRect(), (host::PixelRect{0, 200, 800, 600}));
  EXPECT_EQ(shownAt(400, 199), kBlack);
  EXPECT_EQ(shownAt(400, 200), white);
  EXPECT_EQ(shownAt(400, 799), white);
  EXPECT_EQ(shownAt(400, 800), kBlack);

  // F11 and Alt+Enter toggle fullscreen on the 1280x1024 screen: 1280x960 picture.
  pushKey(SDL_SCANCODE_F11);
  refreshes(3);
  ASSERT_TRUE(window->fullscreen());
  EXPECT_EQ(window->pictureRect(), (host::PixelRect{0, 32, 1280, 960}));
  EXPECT_EQ(shownAt(640, 31), kBlack);
  EXPECT_EQ(shownAt(640, 32), white);
  pushKey(SDL_SCANCODE_RETURN, KMOD_LALT);
  refreshes(3);
  EXPECT_FALSE(window->fullscreen());
  EXPECT_FALSE(machine().keyboard().waiting());
}

// A real scene through the window: the star field's caption card during its
// one-second hold.
TEST_F(WindowTest, ShowsAStretchOfTheSequenceAsItIsDrawn) {
  open();
  pc.startGraphics();
  StarsTitle();  // the caption stands through its 1000 ms wait, shown by the window in real time
  const Rgb white = Expand(video().dac()[15]);
  const RgbImage server = ServerPixels(window->window());
  ASSERT_GE(server.width, 640);
  ASSERT_GE(server.height, 480);
  int lit = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inMemory = video().readPixel(x, y) == 15;
      lit += inMemory;
      ASSERT_EQ(server.at(x, y), inMemory ? white : kBlack) << x << "," << y;
    }
  EXPECT_GT(lit, 300) << "the caption was drawn";
  EXPECT_GE(lastPresented(), 55u) << "about a second of refreshes was shown";
}

TEST_F(WindowTest, HostKeysActOnTheWindowAndOtherKeysReachTheKeyboardBuffer) {
  open();
  machine().setVideoMode(machine::kMode320x200x256);
  video().setDac(7, {0, 63, 0});
  fill(10, 10, 19, 19, 7);
  refreshes(2);

  pushKey(SDL_SCANCODE_F12);
  pushKey(SDL_SCANCODE_A, KMOD_LSHIFT);
  pushKey(SDL_SCANCODE_RETURN);
  pushKey(SDL_SCANCODE_C, KMOD_LCTRL);  // the break key: not a key in the buffer
  pushKey(SDL_SCANCODE_F12);
  pushKey(SDL_SCANCODE_UP);
  refreshes(1);

  const auto first = dir.path() / "amber-horizon-0001.png";
  const auto second = dir.path() / "amber-horizon-0002.png";
  ASSERT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
  EXPECT_EQ(window->lastScreenshot(), second.string());

  // The screenshot is the aspect-correct picture: 320x200 as 640x480.
  const RgbImage shot = ReadPng(first.string());
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 480);
  EXPECT_EQ(shot.at(20, 24), (Rgb{0, 255, 0}));
  EXPECT_EQ(shot.at(39, 47), (Rgb{0, 255, 0}));
  EXPECT_EQ(shot.at(19, 30), kBlack);
  EXPECT_EQ(shot.at(30, 48), kBlack);

  EXPECT_TRUE(machine().takeBreak());
  auto& keys = machine().keyboard();
  ASSERT_EQ(keys.size(), 3u);
  auto k = keys.pop();
  EXPECT_EQ(k->scanCode, 0x1E);
  EXPECT_EQ(k->character, 'A');
  k = keys.pop();
  EXPECT_EQ(k->scanCode, 0x1C);
  EXPECT_EQ(k->character, 13);
  k = keys.pop();
  EXPECT_EQ(k->scanCode, 0x48);
  EXPECT_EQ(k->character, 0);
}

TEST_F(WindowTest, ClosingTheWindowOrAStopSignalEndsTheRunAtTheNextRefresh) {
  open();
  machine().setVideoMode(machine::kMode640x480x16);
  refreshes(1);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(window->window());
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_THROW(refreshes(1), machine::TerminationRequest);
  EXPECT_TRUE(machine().terminationRequested());
  // The exit path still runs, unpaced, with nothing more shown.
  machine().beginShutdown();
  const auto presented = window->stats().presented;
  refreshes(5);
  EXPECT_EQ(window->stats().presented, presented);
  closeWindow();

  testing::TestPc other;
  WindowFrontEnd second(WindowOptions{1, false, false, dir.path().string()});
  std::string error;
  ASSERT_TRUE(second.open(&error)) << error;
  other.machine().setFrontEnd(&second);
  other.machine().advance(other.machine().nextRefreshTime() - other.machine().now());
  const host::StopSignals signals(other.machine());
  std::raise(SIGTERM);
  EXPECT_THROW(other.machine().advance(other.machine().nextRefreshTime() - other.machine().now()),
               machine::TerminationRequest);
  other.machine().setFrontEnd(nullptr);
}

TEST_F(WindowTest, PacesRefreshesToTheWallClockAndTracesEachPresent) {
  open();
  machine().setVideoMode(machine::kMode640x480x16);
  refreshes(2);
  const machine::Nanos start = machine().now();
  const auto wallStart = std::chrono::steady_clock::now();
  for (int i = 0; i < 30; ++i) {
    fill(i * 10, 0, i * 10 + 9, 9, 15);  // something new every refresh
    refreshes(1);
  }
  const auto wall = std::chrono::steady_clock::now() - wallStart;
  const machine::Nanos virtualSpan = machine().now() - start;
  // Never ahead of the clock: half a second of refreshes takes half a second,
  // less at most the backlog the pacing may catch up on.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count(),
            virtualSpan - host::Pacer::kMaxLag);

  const auto presents = pc.trace().eventsOf("present");
  ASSERT_GE(presents.size(), 25u);
  std::int64_t lastFrame = -1;
  for (const auto& p : presents) {
    const auto* due = p.find("due");
    const auto* at = p.find("at");
    ASSERT_TRUE(due && at);
    // Shown when due: the hand-over to the server starts at most a few ms
    // ahead (by what it takes), never a refresh early.
    EXPECT_GE(std::get<double>(*at), std::get<double>(*due) - 4.0);
    EXPECT_GT(p.integer("frame"), lastFrame);
    lastFrame = p.integer("frame");
  }
  // Consecutive refreshes are due one refresh period apart on the wall clock.
  const double first = std::get<double>(*presents.front().find("due"));
  const double last = std::get<double>(*presents.back().find("due"));
  EXPECT_NEAR(last - first, machine::ToMillis(presents.back().time - presents.front().time), 1e-3);
}

TEST_F(WindowTest, QueuesTheChipsSoundWithoutLettingItPileUp) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  open(/*sound=*/true);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(window->soundActive());
  ASSERT_TRUE(window->wantsAudio());
  // A note on channel 0: the machine renders and hands over samples each refresh.
  auto& io = machine().io();
  const std::array<std::pair<int, int>, 7> regs{{{0x20, 0x01}, {0x40, 0x10}, {0x60, 0xF0}, {0x80, 0x77},
                                                  {0x23, 0x01}, {0xA0, 0x41}, {0xB0, 0x32}}};
  for (const auto& [reg, val] : regs) {
    io.out(0x388, static_cast<std::uint8_t>(reg));
    io.out(0x389, static_cast<std::uint8_t>(val));
  }
  const auto& audio = window->audioOut();
  for (int i = 0; i < 40; ++i) {
    refreshes(1);
    EXPECT_LE(audio.queuedSamples(), audio.ceilingSamples()) << "after refresh " << i;
  }
  // The queue was primed with its cushion of silence, and the device plays from it.
  EXPECT_GE(audio.paddedSamples(), audio.cushionSamples());
  EXPECT_LT(audio.queuedSamples(), audio.queuedTotal());
  EXPECT_GT(audio.queuedTotal(), audio.paddedSamples());
  // Right after a feed, in the steady state, the queue holds its cushion and
  // one refresh of sound: about 30 ms between a sample reaching us and the speaker.
  EXPECT_LE(static_cast<double>(audio.cushionSamples()) / machine::OplChip::kSampleRate + 1 / 59.94, 0.030);
  EXPECT_GT(audio.ceilingSamples(), audio.cushionSamples() + 830);
}

// ---------------------------------------------------------------------------
// The pieces that need no display.

TEST(WindowNoDisplay, OpeningFailsWhenThereIsNoDisplay) {
  std::optional<std::string> display, wayland;
  if (const char* d = std::getenv("DISPLAY")) display = d;
  if (const char* w = std::getenv("WAYLAND_DISPLAY")) wayland = w;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  bool opened = false;
  std::string driver;
  std::string error;
  {
    WindowFrontEnd window(WindowOptions{1, false, false, "."});
    opened = window.open(&error);
    if (opened && SDL_GetCurrentVideoDriver()) driver = SDL_GetCurrentVideoDriver();
  }
  if (display) setenv("DISPLAY", display->c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);
  if (driver == "KMSDRM") GTEST_SKIP() << "this machine has a console display";
  EXPECT_FALSE(opened) << "opened a window on " << driver;
  EXPECT_FALSE(error.empty());
}

TEST(WindowKeys, TranslateToTheBiosBufferEntriesOfAUsKeyboard) {
  using host::TranslateKey;
  struct Case {
    SDL_Scancode code;
    Uint16 mod;
    std::uint8_t scan, ch;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, KMOD_NONE, 0x1E, 'a'},         {SDL_SCANCODE_A, KMOD_RSHIFT, 0x1E, 'A'},
      {SDL_SCANCODE_A, KMOD_CAPS, 0x1E, 'A'},         {SDL_SCANCODE_A, KMOD_CAPS | KMOD_LSHIFT, 0x1E, 'a'},
      {SDL_SCANCODE_Z, KMOD_LCTRL, 0x2C, 26},         {SDL_SCANCODE_Q, KMOD_LALT, 0x10, 0},
      {SDL_SCANCODE_1, KMOD_NONE, 0x02, '1'},         {SDL_SCANCODE_1, KMOD_LSHIFT, 0x02, '!'},
      {SDL_SCANCODE_0, KMOD_NONE, 0x0B, '0'},         {SDL_SCANCODE_3, KMOD_CAPS, 0x04, '3'},
      {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C, 13},     {SDL_SCANCODE_KP_ENTER, KMOD_NONE, 0x1C, 13},
      {SDL_SCANCODE_BACKSPACE, KMOD_NONE, 0x0E, 8},   {SDL_SCANCODE_ESCAPE, KMOD_NONE, 0x01, 27},
      {SDL_SCANCODE_SPACE, KMOD_NONE, 0x39, ' '},     {SDL_SCANCODE_TAB, KMOD_NONE, 0x0F, 9},
      {SDL_SCANCODE_SLASH, KMOD_LSHIFT, 0x35, '?'},   {SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT, 0x28, '"'},
      {SDL_SCANCODE_LEFT, KMOD_NONE, 0x4B, 0},        {SDL_SCANCODE_DOWN, KMOD_NONE, 0x50, 0},
      {SDL_SCANCODE_DELETE, KMOD_NONE, 0x53, 0},      {SDL_SCANCODE_KP_8, KMOD_NUM, 0x48, '8'},
      {SDL_SCANCODE_KP_8, KMOD_NONE, 0x48, 0},        {SDL_SCANCODE_F1, KMOD_NONE, 0x3B, 0},
      {SDL_SCANCODE_F10, KMOD_NONE, 0x44, 0},         {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x54, 0},
  };
  for (const Case& c : cases) {
    const auto key = TranslateKey(c.code, c.mod);
    ASSERT_TRUE(key.has_value()) << SDL_GetScancodeName(c.code);
    EXPECT_EQ(key->scanCode, c.scan) << SDL_GetScancodeName(c.code) << " mod " << c.mod;
    EXPECT_EQ(key->character, c.ch) << SDL_GetScancodeName(c.code) << " mod " << c.mod;
  }
  // Shift, Ctrl, Alt and the lock keys put nothing in the buffer.
  for (const SDL_Scancode code : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT, SDL_SCANCODE_CAPSLOCK,
                                  SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_PAUSE, SDL_SCANCODE_LGUI})
    EXPECT_FALSE(TranslateKey(code, KMOD_NONE).has_value()) << SDL_GetScancodeName(code);

  // Which keys are the host's rather than the PC's: tests/key_decision_test.cpp.
}

TEST(WindowPicture, FitsFourByThreeAndStretchesEachModeWithoutLosingLines) {
  EXPECT_EQ(host::FitFourByThree(640, 480), (host::PixelRect{0, 0, 640, 480}));
  EXPECT_EQ(host::FitFourByThree(1920, 1080), (host::PixelRect{240, 0, 1440, 1080}));
  EXPECT_EQ(host::FitFourByThree(1280, 1024), (host::PixelRect{0, 32, 1280, 960}));
  EXPECT_EQ(host::DefaultScale(1920, 1080), 2);
  EXPECT_EQ(host::DefaultScale(800, 600), 1);
  EXPECT_EQ(host::DefaultScale(3840, 2160), 4);

  EXPECT_EQ(host::AspectCorrectSize(320, 200), (host::ImageSize{640, 480}));
  EXPECT_EQ(host::AspectCorrectSize(640, 480), (host::ImageSize{640, 480}));
  EXPECT_EQ(host::AspectCorrectSize(720, 400), (host::ImageSize{720, 540}));

  // A 320x200 frame whose every row and column has its own colour index.
  machine::Frame frame;
  frame.width = 320;
  frame.height = 200;
  frame.pixels.resize(320 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) frame.pixels[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(y);
  for (int i = 0; i < 256; ++i)
    frame.palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 64),
                                                  0};
  const RgbImage image = host::FrameToAspectRgb(frame);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  // Going down the picture, the rows come in order, each 2 or 3 lines high, none missing.
  int row = 0, run = 0;
  for (int y = 0; y < 480; ++y) {
    const Rgb expected = Expand(frame.palette[static_cast<std::size_t>(row)]);
    if (image.at(0, y) == expected) {
      ++run;
    } else {
      ASSERT_GE(run, 2) << "row " << row;
      ASSERT_LE(run, 3) << "row " << row;
      ++row;
      run = 1;
      ASSERT_EQ(image.at(0, y), Expand(frame.palette[static_cast<std::size_t>(row)])) << "line " << y;
    }
    for (int x = 0; x < 640; x += 37) ASSERT_EQ(image.at(x, y), image.at(0, y));
  }
  EXPECT_EQ(row, 199);
}

TEST(WindowSound, RateMatchingStretchesByTheFactorAskedWithoutSeamsBetweenChunks) {
  // A slow ramp cut into refresh-sized chunks.
  std::vector<std::int16_t> ramp(20 * 829);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i / 2);

  host::RateMatcher same;
  std::vector<std::int16_t> out;
  for (std::size_t at = 0; at < ramp.size(); at += 829) same.process(ramp.data() + at, 829, 1.0, out);
  EXPECT_EQ(out, ramp);

  for (const double speed : {1.013, 0.987}) {
    host::RateMatcher matcher;
    out.clear();
    for (std::size_t at = 0; at < ramp.size(); at += 829) matcher.process(ramp.data() + at, 829, speed, out);
    EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(ramp.size()) * speed, 2.0) << speed;
    // Still the ramp, sampled a little closer or further apart: no step anywhere,
    // chunk boundaries included.
    for (std::size_t i = 1; i < out.size(); ++i) {
      const int step = out[i] - out[i - 1];
      ASSERT_GE(step, 0) << "at " << i;
      ASSERT_LE(step, 1) << "at " << i;
    }
  }
}

TEST(WindowScreenshots, NumberOnePastTheHighestAlreadyThere) {
  const testing::ScratchDir scratch{"screenshots"};
  const std::string dir = scratch.path().string();
  EXPECT_EQ(host::NextScreenshotPath(dir), dir + "/amber-horizon-0001.png");
  for (const char* name : {"amber-horizon-0001.png", "amber-horizon-0007.png", "amber-horizon-x.png",
                           "amber-horizon-0100.txt", "other-0200.png"}) {
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  const std::string next = host::NextScreenshotPath(dir);
  EXPECT_EQ(next, dir + "/amber-horizon-0008.png");
  // An existing file is never overwritten.
  RgbImage tiny{1, 1, {1, 2, 3}};
  std::string error;
  EXPECT_FALSE(host::WritePng(dir + "/amber-horizon-0007.png", tiny, &error, host::PngReplace::Never));
  ASSERT_TRUE(host::WritePng(next, tiny, &error, host::PngReplace::Never)) << error;
  const RgbImage back = ReadPng(next);
  ASSERT_EQ(back.width, 1);
  EXPECT_EQ(back.at(0, 0), (Rgb{1, 2, 3}));
}

}  // namespace
}  // namespace amber
