/*
 * Shows four bars of random size while a random note plays, sixty times over; the bars are not
 * derived from the sound. Each pass draws them, lets the delays in PlayChord keep them on screen,
 * then erases them by redrawing in black from the same BarHeights.
 */
#include "scenes/vector/spectrum_scene.h"

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "sound/fm_synth.h"
#include "sound/sbi_loader.h"

namespace amber {

namespace {

constexpr int kBarCount = 4;
constexpr std::uint16_t BarColours[kBarCount] = {4, 2, 1, 14};  // red, green, blue, yellow

// OPL2 F-numbers at block 4.
constexpr std::uint16_t NoteTable[11] = {
    577,  // A4
    544,  // G#4
    647,  // B4
    611,  // A#4
    686,  // C5
    385,  // D4
    363,  // C#4
    432,  // E4
    408,  // D#4
    458,  // F4
    514,  // G4
};

constexpr int kNotes = 60;
constexpr std::uint8_t kBlock = 4;
constexpr std::uint16_t kStepMs = 10;
constexpr std::int16_t kBarBottom = 240;
constexpr std::int16_t kBarWidth = 30;
constexpr std::uint16_t kBarDepth = 10;

void DrawBars(const std::int16_t (&BarHeights)[kBarCount], bool erase) {
  for (int j = 1; j <= kBarCount; ++j) {
    const std::uint16_t colour = erase ? 0 : BarColours[j - 1];
    SetColor(colour);
    SetFillStyle(SolidFill, colour);
    const auto x = static_cast<std::int16_t>(80 * j);
    // The values are the screen rows of the bar tops, so a smaller one makes a taller bar: 0 rises
    // 240 rows above the bottom, 199 only 41.
    Bar3D(x, kBarBottom, static_cast<std::int16_t>(x + kBarWidth), BarHeights[j - 1], kBarDepth, true);
  }
}

}  // namespace

// The four channels get the same pitch, so this is a staggered unison. With holdMs at 1 it blocks
// for 30 + 1 + 40 = 71 ms.
void PlayChord(std::uint16_t fNumber, std::uint16_t holdMs) {
  FmNoteOn(0, fNumber, kBlock);
  Delay(kStepMs);
  FmNoteOn(1, fNumber, kBlock);
  Delay(kStepMs);
  FmNoteOn(2, fNumber, kBlock);
  Delay(kStepMs);
  FmNoteOn(3, fNumber, kBlock);
  Delay(holdMs);
  FmNoteOff(3);
  Delay(kStepMs);
  FmNoteOff(2);
  Delay(kStepMs);
  FmNoteOff(1);
  Delay(kStepMs);
  FmNoteOff(0);
  Delay(kStepMs);
}

void SpectrumScene() {
  FmInstrument instrument{};
  std::int16_t BarHeights[kBarCount] = {};

  ClearDevice();
  SetColor(15);
  MoveTo(30, 280);
  OutText("Real 3D Spectrum with 32-point Fourier Transform");
  MoveTo(0, 400);
  SetTextStyle(DefaultFont, HorizDir, 4);
  OutText("NoteWeaver Pro");
  SetTextStyle(DefaultFont, HorizDir, 1);
  MoveTo(500, 400);
  OutText("Music by: Zorbo");

  Line(80, 241, 350, 241);  // base line, one row under the bars
  // Starts at the back corner of the first bar, 80 + 30 + 10 = 120; the next two start at 200 and
  // 280 likewise.
  Line(120, 231, 160, 231);
  Line(200, 231, 250, 231);
  Line(280, 231, 340, 231);

  for (int note = 1; note <= kNotes; ++note) {
    FmReset();
    LoadSbiInstrument("DOCGUTFZ.SBI", instrument);
    FmSetInstrument(0, instrument);
    for (int j = 0; j < kBarCount; ++j) BarHeights[j] = Random(200);
    DrawBars(BarHeights, false);
    // The bound has to match the size of NoteTable.
    const std::int16_t k = Random(11);
    PlayChord(NoteTable[k], 1);
    DrawBars(BarHeights, true);
  }
  FmReset();
}

}  // namespace amber
