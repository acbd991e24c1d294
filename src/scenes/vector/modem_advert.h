#pragma once
// The mock modem advertisement: the modem drawn in oblique view, its lights
// flashing, the slogan, the crossed-out rival brand and a diagonal wipe.
#include <cstdint>

namespace amber {

// Outlines the 11x6 indicator box whose lower-left corner is (x, y).
void DrawLightBox(std::int16_t x, std::int16_t y);

// The phases of the advertisement, in the order the scene runs them.
void DrawModemBody();       // outline, top and front faces, display window, light boxes
void DrawModemLettering();  // "Supra" "FAX" "Modem V.32bis" with their rules
void DrawDisplayDots();     // the dot pattern in the display window
void DrawPowerLamp();
void FlashIndicators();     // 100 random flashes of the indicator lights
void ShowSlogan();
void CrossOutBrand();       // the sign blinks five times, then stays
void WipeScreen();          // 1280 diagonal lines in black

// The whole scene.
void ModemAdvert();

}  // namespace amber
