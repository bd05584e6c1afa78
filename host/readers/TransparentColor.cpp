/*
 * Replaces a wanted colour that an opaque pixel already has: a plain scan looks for it first, and
 * only a hit leads to the set of used colours and a search through it. Pixels lie blue first while
 * colours are passed red first, so indices 0 and 2 trade places.
 */
#include "host/readers/TransparentColor.h"

namespace {

// The size test must come first: a 3-byte pixel has no p[3] of its own.
bool Opaque(const uint8_t* p, int bytesPerPixel) { return bytesPerPixel == 3 || p[3] >= 128; }

// Stays below 2^24, so k >> 6 fits the set's 2^18 words; 1, 2, 3 gives 66051, word 1032, bit 3.
uint32_t Key(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

bool Has(const ColorSet& used, uint32_t k) { return (used.bits[k >> 6] >> (k & 63)) & 1; }

}  // namespace

void AddColor(ColorSet& used, uint8_t red, uint8_t green, uint8_t blue) {
  const uint32_t k = Key(red, green, blue);
  used.bits[k >> 6] |= uint64_t(1) << (k & 63);
}

void NearestUnusedColor(const ColorSet& used, uint8_t color[3]) {
  if (!Has(used, Key(color[0], color[1], color[2]))) return;
  // Colours near the wanted one first: each channel moved by 1, 2, ... steps.
  for (int step = 1; step < 256; ++step)
    for (int channel = 0; channel < 3; ++channel)
      for (int sign : {-1, 1}) {
        // Signed, so 0 - 1 is skipped instead of wrapping to 255.
        int v = int(color[channel]) + sign * step;
        if (v < 0 || v > 255) continue;
        uint8_t c[3] = {color[0], color[1], color[2]};
        c[channel] = uint8_t(v);
        if (!Has(used, Key(c[0], c[1], c[2]))) {
          for (int j = 0; j < 3; ++j) color[j] = c[j];
          return;
        }
      }
  // Takes the lowest free key; with none free, `color` stays unchanged.
  for (uint32_t k = 0; k < (1u << 24); ++k)  // a picture with nearly every colour
    if (!Has(used, k)) {
      color[0] = uint8_t(k >> 16);
      color[1] = uint8_t(k >> 8);
      color[2] = uint8_t(k);
      return;
    }
}

void PickTransparentColor(const uint8_t* pixels, size_t count, int bytesPerPixel, uint8_t color[3]) {
  bool used = false;
  for (size_t i = 0; i < count && !used; ++i) {
    const uint8_t* p = pixels + size_t(bytesPerPixel) * i;
    used = Opaque(p, bytesPerPixel) && p[2] == color[0] && p[1] == color[1] && p[0] == color[2];
  }
  if (!used) return;
  // The set is made only for the rare picture that has the colour.
  ColorSet colors;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + size_t(bytesPerPixel) * i;
    if (Opaque(p, bytesPerPixel)) AddColor(colors, p[2], p[1], p[0]);
  }
  NearestUnusedColor(colors, color);
}
