#include "host/readers/TransparentColor.h"

#include <vector>

namespace {

bool Opaque(const uint8_t* p, int bytesPerPixel) { return bytesPerPixel == 3 || p[3] >= 128; }

uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

}  // namespace

void PickTransparentColor(const uint8_t* pixels, size_t count, int bytesPerPixel, uint8_t color[3]) {
  bool used = false;
  for (size_t i = 0; i < count && !used; ++i) {
    const uint8_t* p = pixels + size_t(bytesPerPixel) * i;
    used = Opaque(p, bytesPerPixel) && p[2] == color[0] && p[1] == color[1] && p[0] == color[2];
  }
  if (!used) return;
  // One bit for each of the 2^24 colours (2 MiB), only for the rare picture
  // that has the colour.
  std::vector<uint64_t> seen(size_t(1) << 18);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + size_t(bytesPerPixel) * i;
    if (!Opaque(p, bytesPerPixel)) continue;
    uint32_t k = Key(p[2], p[1], p[0]);
    seen[k >> 6] |= uint64_t(1) << (k & 63);
  }
  // Colours near the wanted one first: each channel moved by 1, 2, ... steps.
  for (int step = 1; step < 256; ++step)
    for (int channel = 0; channel < 3; ++channel)
      for (int sign : {-1, 1}) {
        int v = int(color[channel]) + sign * step;
        if (v < 0 || v > 255) continue;
        uint8_t c[3] = {color[0], color[1], color[2]};
        c[channel] = uint8_t(v);
        uint32_t k = Key(c[0], c[1], c[2]);
        if (!(seen[k >> 6] & (uint64_t(1) << (k & 63)))) {
          for (int j = 0; j < 3; ++j) color[j] = c[j];
          return;
        }
      }
  for (uint32_t k = 0; k < (1u << 24); ++k)  // a picture with nearly every colour
    if (!(seen[k >> 6] & (uint64_t(1) << (k & 63)))) {
      color[0] = uint8_t(k >> 16);
      color[1] = uint8_t(k >> 8);
      color[2] = uint8_t(k);
      return;
    }
}
