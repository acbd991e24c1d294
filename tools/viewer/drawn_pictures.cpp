/*
 * Computes three 640x480 RGBA pictures from formulas, pixel by pixel. Each painter starts from
 * Blank, works out a colour in floating point and hands it to Put, which converts it to bytes.
 * Nothing is kept between pixels or pictures and no random source is used, so every run paints the
 * same images.
 */
#include "drawn_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orbix {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

struct Colour {
  double r, g, b;
};

// Clamping t holds the end colours outside 0..1, so callers can pass a gradient position that
// overshoots.
Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

std::uint8_t Channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

Picture Blank(const char* name) {
  Picture p;
  p.name = name;
  p.width = kWidth;
  p.height = kHeight;
  p.rgba.assign(static_cast<std::size_t>(kWidth) * kHeight * 4, 255);
  p.displayAspect = 4.0 / 3.0;
  return p;
}

// There is no bounds check: x and y must lie inside the picture.
void Put(Picture& p, int x, int y, Colour c) {
  const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4;
  p.rgba[i + 0] = Channel(c.r);
  p.rgba[i + 1] = Channel(c.g);
  p.rgba[i + 2] = Channel(c.b);
  p.rgba[i + 3] = 255;
}

// A sun sinking into a calm sea under a violet sky, its disc cut by the bands
// of the heat haze, its reflection broken by the waves.
Picture AmberHorizon() {
  Picture p = Blank("amber horizon");
  const int horizon = kHeight * 5 / 8;
  const double sunX = kWidth / 2.0, sunY = horizon - 20.0, sunR = 120.0;
  const Colour zenith{0.10, 0.02, 0.25}, glow{1.00, 0.55, 0.10};
  const Colour sunTop{1.00, 0.95, 0.40}, sunBottom{1.00, 0.35, 0.05};
  const Colour deep{0.02, 0.02, 0.12}, shallow{0.30, 0.10, 0.20};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Colour c;
      if (y < horizon) {
        // The exponent keeps the sky dark for longer: halfway down, the glow has only about 0.22
        // of the mix.
        c = Mix(zenith, glow, std::pow(static_cast<double>(y) / horizon, 2.2));
        const double dx = x - sunX, dy = y - sunY;
        // Integer division groups the rows above the horizon into strips of 9, of which the odd
        // ones are cut out of the disc. The quotient is negative there, so the remainder can be -1
        // and must be compared with 0, not 1: row 285 gives -15 / 9 = -1, a band.
        const bool band = y > sunY - 10 && ((y - horizon) / 9) % 2 != 0 && (horizon - y) < 70;
        if (dx * dx + dy * dy < sunR * sunR && !band) c = Mix(sunTop, sunBottom, (y - (sunY - sunR)) / (2 * sunR));
      } else {
        const double depth = static_cast<double>(y - horizon) / (kHeight - horizon);
        c = Mix(shallow, deep, depth);
        // The reflection widens from 40 at the horizon towards 180 at the bottom edge.
        const double spread = 40.0 + 140.0 * depth;
        const double wave = std::sin(y * 0.9 + std::sin(x * 0.05) * 2.0);
        if (std::abs(x - sunX) < spread * (0.6 + 0.4 * wave) && wave > -0.2)
          c = Mix(c, glow, 0.8 - 0.5 * depth);
      }
      Put(p, x, y, c);
    }
  }
  return p;
}

// The plane every demo of the day flew over: an endless chequerboard under a
// starry night sky.
Picture ChequeredPlane() {
  Picture p = Blank("chequered plane");
  const int horizon = kHeight / 2;
  const Colour night{0.0, 0.0, 0.08}, dusk{0.25, 0.10, 0.35};
  const Colour light{0.95, 0.75, 0.20}, dark{0.35, 0.05, 0.10};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      Colour c;
      if (y < horizon) {
        c = Mix(night, dusk, static_cast<double>(y) / horizon);
        // Hashes the position with wrapping unsigned arithmetic, so about one pixel in 997 becomes
        // a star, the same ones each time.
        const unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
        if (h % 997 == 0) c = {1.0, 1.0, 1.0};
      } else {
        // The half keeps the horizon row from dividing by zero: there dy is 0.5 and z is 8000,
        // while the bottom row has z of about 16.7.
        const double dy = y - horizon + 0.5;
        const double z = 4000.0 / dy;
        const double u = (x - kWidth / 2.0) * z / 400.0;
        // Rounding down, not towards zero, keeps the squares on both sides of the centre line
        // equally wide. The sum can be negative, hence the test against 0.
        const bool odd = (static_cast<int>(std::floor(u / 40.0)) + static_cast<int>(std::floor(z / 40.0))) % 2 != 0;
        const double fog = std::clamp(z / 2500.0, 0.0, 1.0);
        c = Mix(odd ? light : dark, dusk, fog);
      }
      Put(p, x, y, c);
    }
  }
  return p;
}

// The Mandelbrot set's seahorse valley in a fire palette.
Picture FireFractal() {
  Picture p = Blank("fire fractal");
  constexpr int kIterations = 160;
  const double cx = -0.7436, cy = 0.1318, span = 0.03;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double re0 = cx + (x - kWidth / 2.0) * span / kWidth;
      // Divides by the width, as the line above does, so that the fractal is not stretched.
      const double im0 = cy + (y - kHeight / 2.0) * span / kWidth;
      double re = 0, im = 0;
      int n = 0;
      while (n < kIterations && re * re + im * im < 4.0) {
        // Holds the new real part back, because the next line still needs the old one.
        const double t = re * re - im * im + re0;
        im = 2 * re * im + im0;
        re = t;
        ++n;
      }
      Colour c{0, 0, 0};
      if (n < kIterations) {
        // The colours repeat every 32 iterations: n = 8 gives v = 1, the brightest, and n = 24
        // gives v = 0, black. Points that reach the iteration limit stay black.
        const double v = 0.5 + 0.5 * std::sin(n * 2 * kPi / 32.0);
        c = {std::min(1.0, v * 1.6), v * v, v * v * v * 0.4};
      }
      Put(p, x, y, c);
    }
  }
  return p;
}

}  // namespace

std::vector<Picture> DrawnPictures() {
  std::vector<Picture> pictures;
  pictures.push_back(AmberHorizon());
  pictures.push_back(ChequeredPlane());
  pictures.push_back(FireFractal());
  return pictures;
}

}  // namespace orbix
