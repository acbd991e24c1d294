#include "paintings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace orbix::painter {
namespace {

constexpr double kPi = 3.14159265358979323846;
// The pictures are painted in a square-pixel space of 320x240 units, which
// the 200 rows of the screen squeeze into the height of a 4:3 picture.
constexpr double kSpaceWidth = 320.0;
constexpr double kSpaceHeight = 240.0;

Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, double k) { return {c.r * k, c.g * k, c.b * k}; }

// Hue 0..1 around the colour wheel, full saturation, value v.
Colour Hue(double h, double v = 1.0) {
  h = h - std::floor(h);
  const double x = h * 6.0;
  const int sector = static_cast<int>(x) % 6;
  const double f = x - std::floor(x);
  switch (sector) {
    case 0: return {v, v * f, 0};
    case 1: return {v * (1 - f), v, 0};
    case 2: return {0, v, v * f};
    case 3: return {0, v * (1 - f), v};
    case 4: return {v * f, 0, v};
    default: return {v, 0, v * (1 - f)};
  }
}

// Paints each pixel from its centre in the square-pixel space.
RgbImage Paint(const char* name, const std::function<Colour(double, double)>& colourAt) {
  RgbImage image;
  image.name = name;
  image.width = kWidth;
  image.height = kHeight;
  image.pixels.resize(static_cast<std::size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      image.at(x, y) = colourAt((x + 0.5) * kSpaceWidth / kWidth, (y + 0.5) * kSpaceHeight / kHeight);
  return image;
}

// Smooth noise along one axis: random heights at whole numbers, eased between.
double Noise1(double x, std::uint32_t seed) {
  const auto at = [seed](std::int64_t i) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ seed * 2246822519u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return static_cast<double>(h & 0xFFFF) / 65535.0;
  };
  const double f = std::floor(x);
  const double t = x - f;
  const double ease = t * t * (3 - 2 * t);
  const auto i = static_cast<std::int64_t>(f);
  return at(i) + (at(i + 1) - at(i)) * ease;
}

double Ridge(double x, std::uint32_t seed) {
  double sum = 0, amplitude = 1, frequency = 1, total = 0;
  for (int octave = 0; octave < 5; ++octave) {
    sum += Noise1(x * frequency, seed + static_cast<std::uint32_t>(octave)) * amplitude;
    total += amplitude;
    amplitude *= 0.5;
    frequency *= 2.1;
  }
  return sum / total;
}

// A sun sinking into a calm sea under a violet sky, its disc cut by the
// bands of the heat haze, its reflection broken by the waves.
RgbImage AmberHorizon() {
  const double horizon = kSpaceHeight * 5 / 8;
  const double sunX = kSpaceWidth / 2, sunY = horizon - 10, sunR = 62;
  const Colour zenith{0.28, 0.10, 0.45}, glow{1.00, 0.58, 0.12};
  const Colour sunTop{1.00, 0.96, 0.45}, sunBottom{1.00, 0.38, 0.08};
  const Colour shallow{0.55, 0.22, 0.35}, deep{0.18, 0.10, 0.38};
  return Paint("amber horizon", [&](double x, double y) {
    if (y < horizon) {
      Colour c = Mix(zenith, glow, std::pow(y / horizon, 1.8));
      const double dx = x - sunX, dy = y - sunY;
      const bool band = y > sunY - 8 && static_cast<int>((horizon - y) / 5) % 2 != 0;
      if (dx * dx + dy * dy < sunR * sunR && !band) c = Mix(sunTop, sunBottom, (y - (sunY - sunR)) / (2 * sunR));
      return c;
    }
    const double depth = (y - horizon) / (kSpaceHeight - horizon);
    Colour c = Mix(shallow, deep, depth);
    const double spread = 22.0 + 70.0 * depth;
    const double wave = std::sin(y * 1.7 + std::sin(x * 0.1) * 2.0);
    if (std::abs(x - sunX) < spread * (0.6 + 0.4 * wave) && wave > -0.2) c = Mix(c, glow, 0.85 - 0.4 * depth);
    return c;
  });
}

// The bouncing ball of the day: a red and white chequered sphere in front of
// a lilac wall and floor ruled in purple, its shadow on the wall behind.
RgbImage BoingBall() {
  const double cx = 150, cy = 104, r = 74;
  const double floorY = 188;
  const Colour wall{0.78, 0.74, 0.86}, rule{0.55, 0.20, 0.70}, shadow{0.50, 0.46, 0.58};
  const double tilt = 0.35, spin = 0.6;
  return Paint("boing ball", [&](double x, double y) {
    const double dx = (x - cx) / r, dy = (y - cy) / r;
    const double d2 = dx * dx + dy * dy;
    if (d2 < 1.0) {
      const double dz = std::sqrt(1.0 - d2);
      // Turn the sphere a little about the view axis, then about its own.
      const double tx = dx * std::cos(tilt) - dy * std::sin(tilt);
      const double ty = dx * std::sin(tilt) + dy * std::cos(tilt);
      const double longitude = std::atan2(tx, dz) + spin;
      const double latitude = std::asin(std::clamp(ty, -1.0, 1.0));
      const int u = static_cast<int>(std::floor(longitude / (kPi / 7)));
      const int v = static_cast<int>(std::floor(latitude / (kPi / 8)));
      const Colour base = ((u + v) & 1) != 0 ? Colour{0.95, 0.10, 0.12} : Colour{1.0, 1.0, 1.0};
      const double light = std::clamp(-0.45 * dx - 0.55 * dy + 0.70 * dz, 0.0, 1.0);
      const double highlight = std::pow(light, 24.0);
      return Mix(Scale(base, 0.45 + 0.55 * light), Colour{1, 1, 1}, highlight * 0.8);
    }
    Colour c = wall;
    if (y < floorY) {
      if (std::fmod(x, 24.0) < 1.6 || std::fmod(y, 24.0) < 1.6) c = rule;
      const double sx = (x - cx - 22) / r, sy = (y - cy - 10) / r;
      if (sx * sx + sy * sy < 1.0) c = Mix(c, shadow, 0.7);
    } else {
      // The floor: the rules run off to a vanishing point above the ball.
      const double depth = (y - floorY + 1) / (kSpaceHeight - floorY);
      const double across = (x - cx) / depth;
      const bool line = std::fmod(std::abs(across) + 1000.0, 48.0) < 3.0 / depth + 1.0 ||
                        std::fmod(std::log(depth) * 6.0 + 100.0, 1.0) < 0.12;
      c = line ? rule : Mix(wall, Colour{0.66, 0.60, 0.78}, depth);
    }
    return c;
  });
}

// Four ranges of hills fading into the haze of a pink dawn, the sun just up
// behind the farthest.
RgbImage MountainsAtDawn() {
  const Colour top{0.20, 0.30, 0.70}, middle{0.95, 0.55, 0.70}, low{1.00, 0.80, 0.45};
  const Colour ranges[] = {{0.78, 0.58, 0.78}, {0.58, 0.40, 0.68}, {0.40, 0.26, 0.58}, {0.26, 0.16, 0.44}};
  const double bases[] = {120, 145, 172, 200};
  const double heights[] = {70, 70, 65, 60};
  const double scales[] = {1 / 60.0, 1 / 45.0, 1 / 35.0, 1 / 28.0};
  const double sunX = 220, sunY = 92, sunR = 26;
  return Paint("mountains at dawn", [&](double x, double y) {
    for (int i = 3; i >= 0; --i) {
      const double ridge = bases[i] - heights[i] * Ridge(x * scales[i] + i * 17.3, 11u + static_cast<unsigned>(i) * 7u);
      if (y >= ridge) {
        // A rim of light along each crest, more on the far ones.
        const double rim = std::clamp(1.0 - (y - ridge) / 4.0, 0.0, 1.0) * (0.45 - 0.1 * i);
        return Mix(ranges[i], Colour{1.0, 0.85, 0.75}, rim);
      }
    }
    const double t = y / 150.0;
    Colour c = t < 0.55 ? Mix(top, middle, t / 0.55) : Mix(middle, low, (t - 0.55) / 0.45);
    const double d = std::hypot(x - sunX, y - sunY);
    if (d < sunR) return Colour{1.0, 0.97, 0.80};
    return Mix(c, Colour{1.0, 0.92, 0.70}, std::clamp(1.0 - (d - sunR) / 60.0, 0.0, 1.0) * 0.6);
  });
}

// The Mandelbrot set's seahorse valley in a fire palette.
RgbImage FireFractal() {
  constexpr int kIterations = 200;
  const double cx = -0.7436, cy = 0.1318, span = 0.028;
  return Paint("fire fractal", [&](double x, double y) {
    const double re0 = cx + (x - kSpaceWidth / 2) * span / kSpaceWidth;
    const double im0 = cy + (y - kSpaceHeight / 2) * span / kSpaceWidth;
    double re = 0, im = 0;
    int n = 0;
    while (n < kIterations && re * re + im * im < 4.0) {
      const double t = re * re - im * im + re0;
      im = 2 * re * im + im0;
      re = t;
      ++n;
    }
    // The set itself glows like molten metal; around it, bands of flame.
    if (n >= kIterations) return Colour{1.0, 0.62, 0.18};
    const double v = 0.5 + 0.5 * std::sin(n * 2 * kPi / 28.0);
    return Colour{std::min(1.0, 0.55 + v * 0.9), 0.18 + v * v * 0.8, 0.05 + v * v * v * 0.5};
  });
}

// The plane every demo of the day flew over: an endless chequerboard under a
// sunset sky.
RgbImage ChequeredPlane() {
  const double horizon = kSpaceHeight / 2;
  const Colour sky{0.30, 0.35, 0.85}, dusk{1.00, 0.55, 0.45};
  const Colour light{1.00, 0.85, 0.25}, dark{0.75, 0.12, 0.25};
  return Paint("chequered plane", [&](double x, double y) {
    if (y < horizon) return Mix(sky, dusk, std::pow(y / horizon, 1.5));
    const double dy = y - horizon + 0.5;
    const double z = 2000.0 / dy;
    const double u = (x - kSpaceWidth / 2) * z / 200.0;
    const bool odd = (static_cast<int>(std::floor(u / 20.0)) + static_cast<int>(std::floor(z / 20.0))) % 2 != 0;
    const double haze = std::clamp(z / 900.0, 0.0, 1.0);
    return Mix(odd ? light : dark, dusk, haze);
  });
}

// A tunnel of coloured rings with daylight at its far end.
RgbImage Tunnel() {
  const double cx = kSpaceWidth / 2 + 18, cy = kSpaceHeight / 2 - 10;
  return Paint("tunnel", [&](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    const double d = std::max(std::hypot(dx, dy), 1.0);
    const double depth = 900.0 / d;
    const double angle = std::atan2(dy, dx) / (2 * kPi) + 0.5;
    const bool tile = (static_cast<int>(depth / 6.0) + static_cast<int>(angle * 16.0)) % 2 != 0;
    const Colour ring = Hue(depth / 60.0, tile ? 1.0 : 0.72);
    // Nearer the end, more of the daylight.
    return Mix(ring, Colour{1.0, 1.0, 0.92}, std::clamp((depth - 40.0) / 120.0, 0.0, 1.0));
  });
}

// Copper bars: shaded bars of colour weaving over a blue backdrop.
RgbImage CopperBars() {
  constexpr int kBars = 7;
  const Colour backTop{0.10, 0.20, 0.60}, backBottom{0.35, 0.55, 0.95};
  return Paint("copper bars", [&](double x, double y) {
    Colour c = Mix(backTop, backBottom, y / kSpaceHeight);
    // Diagonal stripes in the backdrop.
    if (std::fmod(x + y * 0.6, 20.0) < 10.0) c = Scale(c, 0.88);
    for (int i = 0; i < kBars; ++i) {
      const double centre = 120 + 86 * std::sin(x / 52.0 + i * 0.62) * std::cos(i * 0.4);
      const double half = 11.0;
      const double off = (y - centre) / half;
      if (std::abs(off) < 1.0) {
        const double shade = std::sqrt(1.0 - off * off);
        c = Mix(Colour{1, 1, 1}, Hue(i / static_cast<double>(kBars), 1.0), 0.25 + 0.75 * (1.0 - shade * shade * 0.6));
        c = Scale(c, 0.35 + 0.65 * shade);
      }
    }
    return c;
  });
}

}  // namespace

std::vector<RgbImage> Paintings() {
  std::vector<RgbImage> paintings;
  paintings.push_back(AmberHorizon());
  paintings.push_back(BoingBall());
  paintings.push_back(MountainsAtDawn());
  paintings.push_back(CopperBars());
  paintings.push_back(FireFractal());
  paintings.push_back(ChequeredPlane());
  paintings.push_back(Tunnel());
  return paintings;
}

}  // namespace orbix::painter
