/*
 * Shows two fixed blocks of narration by setting text mode, clearing and writing line by line; the
 * first block is held and wiped, the second is left standing.
 */
#include "screens/text_screens.h"

#include <cstdint>

#include "platform/graph/graph.h"
#include "platform/runtime/runtime.h"
#include "screens/screen_lines.h"

namespace amber {
namespace {

// The number beside a text is its exact length, so the two change together; a mismatch stops the
// build at the assertion below.
constexpr ScreenLine FirstScreenLines[] = {
    {"Pretty good start huh?!", 23},
    {"I know some of the routines are probably the best you've seen,", 62},
    {"but what else would you expect from Kalvex?!", 44},
    {"", 0},
    {"Now hold on tight!", 18},
    {"Next up: real-time FM music, a spinning vector sign, and", 56},
    {"a fractal plasma, calculated while you watch. We bet no other", 61},
    {"group can squeeze this much out of a plain 286 and a VGA card!", 62},
    {"Sit back and enjoy the rest of our show!!", 41},
};
static_assert(LinesHaveTheirLengths(FirstScreenLines));

constexpr ScreenLine CreditLines[] = {
    {"Credits:", 8},
    {"All coding:  Zorbo and Brix", 27},
    {"Gravel Duke did nothing for this demo...", 40},
    {"Greetings go out to all true coders!", 36},
    {"Bye-Bye!", 8},
};
static_assert(LinesHaveTheirLengths(CreditLines));

constexpr std::uint16_t FirstScreenHoldMs = 12000;

}  // namespace

void FirstTextScreen() {
  TextMode3();
  ClrScr();
  WriteLines(FirstScreenLines);
  Delay(FirstScreenHoldMs);
  ClrScr();
}

void CreditsScreen() {
  // Comes before TextMode3 because it works on the graphics screen, which the mode switch ends.
  ClearDevice();
  TextMode3();
  ClrScr();
  WriteLines(CreditLines);
}

}  // namespace amber
