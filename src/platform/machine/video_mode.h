#pragma once

namespace amber::machine {

// BIOS video mode numbers of the modes the adapter models.
enum : int {
  kModeText80x25 = 0x03,
  kMode640x480x16 = 0x12,
  kMode320x200x256 = 0x13,
};

// Bit 7 of a BIOS mode number (AL bit 7 of the mode set): set the mode
// without clearing its memory.
constexpr int kModeKeepMemory = 0x80;

struct ModeInfo {
  int biosMode;
  bool graphics;
  int width;        // pixels of the displayed picture (text: 80 cells of 9 dots)
  int height;
  double refreshHz;
  // The beam: dots a scan line at the dot clock, scan lines a refresh and how
  // many of them show the picture (the rest are blanked, with the retrace
  // among them). Each row of the picture takes `linesPerRow` visible lines.
  double dotClockHz;
  int dotsPerLine;
  int totalLines;
  int visibleLines;
  int linesPerRow;
};

// The facts of a supported mode; unsupported numbers fall back to text mode 3.
const ModeInfo& ModeInfoFor(int biosMode);

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;

}  // namespace amber::machine
