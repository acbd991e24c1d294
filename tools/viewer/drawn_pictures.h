#pragma once
#include <vector>

#include "picture.h"

namespace orbix {

// The viewer's own pictures, painted in code: shown after the picture files.
std::vector<Picture> DrawnPictures();

}  // namespace orbix
