#pragma once
// The device driver and the stroked fonts linked into the program image, as
// the handles the registration calls take.
#include <cstdint>

namespace amber {

struct LinkedDriver {
  const char* name;       // internal name of the driver image
  std::int16_t driver;    // the driver number it serves
};

struct LinkedFont {
  const char* name;          // internal name of the font image: TRIP, LITT, SANS, GOTH
  const char* fileName;      // the file the library would load it from otherwise
  std::int16_t font;         // the font number it serves
};

}  // namespace amber
