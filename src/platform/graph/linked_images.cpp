/*
 * Holds constant records for one driver and four stroked fonts, and hands out pointers to them;
 * the records have static storage, so the pointers stay valid for the whole run and need no
 * freeing.
 */
#include "platform/graph/linked_images.h"

#include "platform/graph/graph.h"

namespace amber {
namespace {

constexpr LinkedDriver kEgaVga{"EGAVGA", VGA};
constexpr LinkedFont kGothic{"GOTH", "GOTH.CHR", GothicFont};
constexpr LinkedFont kSansSerif{"SANS", "SANS.CHR", SansSerifFont};
constexpr LinkedFont kSmall{"LITT", "LITT.CHR", SmallFont};
constexpr LinkedFont kTriplex{"TRIP", "TRIP.CHR", TriplexFont};

}  // namespace

const LinkedDriver* EgaVgaDriver() { return &kEgaVga; }
const LinkedFont* GothicFontImage() { return &kGothic; }
const LinkedFont* SansSerifFontImage() { return &kSansSerif; }
const LinkedFont* SmallFontImage() { return &kSmall; }
const LinkedFont* TriplexFontImage() { return &kTriplex; }

}  // namespace amber
