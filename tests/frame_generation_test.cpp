// The machine's count of changes to the screen: frames drawn from the same
// memory carry the same generation (and the beam does not copy their rows
// again), a frame torn by a change carries one of its own, and the text
// mode's cursor and blinking characters count as changes of their own.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/video_mode.h"
#include "platform/runtime/runtime.h"
#include "scenes/vector/spinning_sign.h"
#include "screens/text_screens.h"
#include "support/frame_probe.h"
#include "support/test_pc.h"

namespace amber {
namespace {

using machine::Frame;
using machine::Nanos;

bool Torn(const Frame& f) { return (f.generation & 4) != 0; }

bool SamePicture(const Frame& a, const Frame& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.palette == b.palette &&
         a.dacChanges == b.dacChanges;
}

// Every refresh of `run`, each checked as it is handed over against the
// adapter's own picture of memory at that moment.
struct Watched {
  std::vector<Frame> frames;
  int untornDiffering = 0;  // untorn frames that are not memory as it stands
};

Watched Watch(testing::TestPc& t, const std::function<void()>& run) {
  Watched w;
  machine::Machine& m = t.machine();
  testing::FrameProbe probe([&](const Frame& f) {
    // Untorn, nothing changed while the beam drew it: it is memory as it is now.
    if (!Torn(f)) {
      Frame now;
      m.video().composeFrame(now, f.time, f.number);
      if (!SamePicture(f, now) || now.generation != f.generation) ++w.untornDiffering;
    }
    w.frames.push_back(f);
  });
  m.setFrontEnd(&probe);
  run();
  m.setFrontEnd(nullptr);
  return w;
}

// Real scenes, in both kinds of mode: the typed text screen with its cursor,
// and the spinning sign, redrawn while the beam goes down the screen.
TEST(FrameGeneration, SameGenerationMeansSamePictureInRealScenes) {
  struct Case {
    const char* name;
    std::function<void()> run;
    bool mostlyStill;  // most refreshes repeat the picture of one before
  };
  const Case cases[] = {
      {"first text screen", [] { FirstTextScreen(); }, true},
      {"spinning sign", [] { SpinningSign(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestPc t;
    t.startGraphics();
    const Watched w = Watch(t, c.run);
    ASSERT_GT(w.frames.size(), 100u);
    EXPECT_EQ(w.untornDiffering, 0);
    // Any two frames of one generation are the same picture (however far
    // apart: the cursor comes back on over unchanged text).
    std::map<std::uint64_t, const Frame*> first;
    int same = 0;
    for (const Frame& f : w.frames) {
      EXPECT_NE(f.generation, 0u);
      const auto [it, fresh] = first.emplace(f.generation, &f);
      if (fresh) continue;
      ++same;
      EXPECT_TRUE(SamePicture(f, *it->second)) << "refresh " << f.number;
    }
    EXPECT_GT(same, c.mostlyStill ? static_cast<int>(w.frames.size()) / 2 : 0);
  }
}

TEST(FrameGeneration, AChangeWhileTheBeamDrawsTearsThatFrameAlone) {
  testing::TestPc t;
  machine::Machine& m = t.machine();
  const Watched w = Watch(t, [&] {
    m.setVideoMode(machine::kMode640x480x16);
    m.waitForRetrace();
    m.waitForRetrace();
    // Half-way down the picture a pixel near the top and one near the bottom
    // change: the bottom one shows at once, the top one from the next frame.
    const Nanos period = m.nextRefreshTime() - m.now();
    m.advance(period / 2);
    m.video().writePixel(10, 10, 15);
    m.video().writePixel(10, 470, 15);
    m.waitForRetrace();
    m.waitForRetrace();
    m.waitForRetrace();
  });
  ASSERT_GE(w.frames.size(), 5u);
  EXPECT_EQ(w.untornDiffering, 0);
  const std::size_t n = w.frames.size();
  const Frame& before = w.frames[n - 4];
  const Frame& torn = w.frames[n - 3];
  const Frame& after = w.frames[n - 2];
  const Frame& last = w.frames[n - 1];
  EXPECT_FALSE(Torn(before));
  EXPECT_TRUE(Torn(torn));
  EXPECT_EQ(torn.at(10, 10), 0);
  EXPECT_EQ(torn.at(10, 470), 15);
  EXPECT_NE(torn.generation, before.generation);
  EXPECT_NE(after.generation, torn.generation);
  EXPECT_EQ(after.at(10, 10), 15);
  EXPECT_EQ(last.generation, after.generation);
  EXPECT_TRUE(SamePicture(last, after));
}

// A text screen changes by itself: the cursor every 8 refreshes, blinking
// characters every 16. With nothing blinking, only the cursor counts.
TEST(FrameGeneration, TextModeCountsTheCursorAndBlinkingCharacters) {
  struct Case {
    const char* name;
    bool blinking;
    int changesIn64;  // generation changes over 64 refreshes
  };
  const Case cases[] = {{"cursor only", false, 8}, {"a blinking character", true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestPc t;
    machine::Machine& m = t.machine();
    const Watched w = Watch(t, [&] {
      m.setVideoMode(machine::kModeText80x25);
      m.video().setCell(5, 5, {'A', static_cast<std::uint8_t>(c.blinking ? 0x87 : 0x07)});
      for (int i = 0; i < 70; ++i) m.waitForRetrace();
    });
    ASSERT_GE(w.frames.size(), 66u);
    EXPECT_EQ(w.untornDiffering, 0);
    int changes = 0;
    std::set<unsigned> phases;
    for (std::size_t i = w.frames.size() - 64; i < w.frames.size(); ++i) {
      changes += w.frames[i].generation != w.frames[i - 1].generation ? 1 : 0;
      phases.insert(static_cast<unsigned>(w.frames[i].generation & 3));
    }
    EXPECT_EQ(changes, c.changesIn64);
    // Cursor on and off; with blinking, both states of the blink too.
    EXPECT_EQ(phases.size(), c.blinking ? 4u : 2u);
  }
}

}  // namespace
}  // namespace amber
