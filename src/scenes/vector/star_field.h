#pragma once
// "Awesome Stars": a one-second caption, then a field of white points that
// flicker at fresh places every frame, as fast as the machine can draw them.

namespace amber {

// Clears the screen and holds the caption in large triplex letters for a second.
void StarsTitle();

// Clears the screen and flickers 300 frames of 60 stars; leaves it black and
// the drawing state as it found it.
void StarField();

}  // namespace amber
