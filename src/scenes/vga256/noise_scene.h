#pragma once
// Palette-cycled noise: a title over the 640x480 screen, then 320x200 random
// colour indices shimmering for 300 frames of palette rotation.

namespace amber {

void NoiseScene();

}  // namespace amber
