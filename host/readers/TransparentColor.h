// The colour that stands for transparent pixels when the host hands a picture
// to a plug-in: the plug-in makes every pixel of that colour transparent, so
// it must be a colour that no opaque pixel has.
#pragma once

#include <cstddef>
#include <cstdint>

// `pixels`: `count` pixels of `bytesPerPixel` bytes (3: blue, green, red; 4:
// blue, green, red, alpha, where alpha below 128 is transparent). Keeps
// `color` (red, green, blue) when no opaque pixel has it, else sets it to the
// nearest colour, in a fixed order, that no opaque pixel has.
void PickTransparentColor(const uint8_t* pixels, size_t count, int bytesPerPixel, uint8_t color[3]);
