// The colour that stands for transparent pixels when the host hands a picture
// to a plug-in: the plug-in makes every pixel of that colour transparent, so
// it must be a colour that no opaque pixel has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `pixels`: `count` pixels of `bytesPerPixel` bytes (3: blue, green, red; 4:
// blue, green, red, alpha, where alpha below 128 is transparent). Keeps
// `color` (red, green, blue) when no opaque pixel has it, else sets it to the
// nearest colour, in a fixed order, that no opaque pixel has.
void PickTransparentColor(const uint8_t* pixels, size_t count, int bytesPerPixel, uint8_t color[3]);

// The same choice from the colours themselves, for pixels that are not laid
// out in one piece: a bit for each of the 2^24 colours (2 MiB).
struct ColorSet {
  std::vector<uint64_t> bits = std::vector<uint64_t>(size_t(1) << 18, 0);
};
void AddColor(ColorSet& used, uint8_t red, uint8_t green, uint8_t blue);
// Keeps `color` when `used` lacks it, else sets it as PickTransparentColor does.
void NearestUnusedColor(const ColorSet& used, uint8_t color[3]);
