/*
 * Draws a landscape from a seed: sky above a wavy horizon, land below, a glow over both and grain
 * on each channel. One generator first fills the noise lattice and then supplies the grain, pixel
 * by pixel. The order of the draws is therefore part of the result, and changing it changes the
 * image for a given seed.
 */
#include "bench/quant/SyntheticPhoto.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Smoothly interpolated lattice noise: soft, cloud-like variation.
struct ValueNoise {
  // Must stay a power of two, because At wraps coordinates by masking with kSize - 1.
  static constexpr int kSize = 256;
  std::vector<float> lattice;

  explicit ValueNoise(std::mt19937& rng) : lattice(kSize * kSize) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& v : lattice) v = u(rng);
  }

  // Blends the four lattice points around (x, y). The smoothstep weights have zero slope at the
  // lattice points, so cell borders do not show: a fraction of 0.25 becomes 0.0625 * 2.5 =
  // 0.15625.
  float At(float x, float y) const {
    const float fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx) & (kSize - 1), y0 = int(fy) & (kSize - 1);
    const int x1 = (x0 + 1) & (kSize - 1), y1 = (y0 + 1) & (kSize - 1);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const float a = lattice[size_t(y0 * kSize + x0)], b = lattice[size_t(y0 * kSize + x1)];
    const float c = lattice[size_t(y1 * kSize + x0)], d = lattice[size_t(y1 * kSize + x1)];
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
  }

  // A few octaves, largest first.
  float Fractal(float x, float y) const {
    // The amplitudes 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, which bounds the result on both
    // sides.
    float sum = 0, amp = 0.5f, freq = 1;
    for (int o = 0; o < 4; ++o, amp *= 0.5f, freq *= 2) sum += amp * At(x * freq, y * freq);
    return sum;
  }
};

uint8_t Clamp(float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

std::vector<uint8_t> SyntheticPhoto(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  const ValueNoise noise(rng);
  std::normal_distribution<float> grain(0.0f, 3.0f);
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  const float sx = 1.0f / float(width), sy = 1.0f / float(height);
  for (int y = 0; y < height; ++y) {
    const float v = float(y) * sy;
    for (int x = 0; x < width; ++x) {
      const float u = float(x) * sx;
      const float cloud = noise.Fractal(u * 6, v * 4);
      // The horizon of a range of hills.
      const float horizon = 0.55f + 0.08f * std::sin(u * 7.0f + 1.3f) + 0.04f * std::sin(u * 19.0f) +
                            0.05f * noise.Fractal(u * 3 + 40, 2.5f);
      float r, g, b;
      if (v < horizon) {  // sky: blue to pale haze, with clouds
        const float t = v / horizon;
        r = 70 + 120 * t + 90 * std::max(cloud, 0.0f);
        g = 120 + 90 * t + 85 * std::max(cloud, 0.0f);
        b = 200 + 40 * t + 40 * std::max(cloud, 0.0f);
      } else {  // land: greens and browns, darker towards the bottom
        const float t = (v - horizon) / (1 - horizon);
        // The added offsets, 90 here and 17 below, read other parts of the one lattice, so soil
        // and shade do not follow the clouds.
        const float soil = noise.Fractal(u * 20 + 90, v * 20);
        const float shade = 1.0f - 0.45f * t + 0.25f * noise.Fractal(u * 9 + 17, v * 9);
        r = (80 + 70 * soil + 40 * std::sin(u * 11 + v * 5)) * shade;
        g = (110 + 60 * cloud + 30 * soil) * shade;
        b = (50 + 30 * soil) * shade;
      }
      // A sun glow in the upper right.
      const float du = u - 0.8f, dv = v - 0.2f;
      // Peaks at 90 and falls to about 60 at a distance of 0.1.
      const float glow = 90.0f * std::exp(-(du * du + dv * dv) * 40.0f);
      uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      // Separate statements fix the order of the three grain draws.
      p[0] = Clamp(r + glow + grain(rng));
      p[1] = Clamp(g + glow * 0.8f + grain(rng));
      p[2] = Clamp(b + glow * 0.4f + grain(rng));
    }
  }
  return rgb;
}
