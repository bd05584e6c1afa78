// The layouts of the pixel buffers the host passes between its functions:
// each alias is the buffer, named by the order of its bytes, and ColorOrder
// tells a pixel's colour order where one function reads either.
#pragma once

#include <cstdint>
#include <vector>

// Blue, green, red; rows of 3 * width bytes, bottom row first: the pixels a
// host hands to a plug-in, and every picture of the host's own.
using BgrBottomUp = std::vector<uint8_t>;
// Blue, green, red, alpha; rows of 4 * width bytes, bottom row first: a
// picture whose transparent pixels are alpha 0.
using BgraBottomUp = std::vector<uint8_t>;
// Red, green, blue; rows of 3 * width bytes, top row first: what a viewer shows.
using RgbTopDown = std::vector<uint8_t>;
// Red, green, blue, alpha; rows of 4 * width bytes, top row first: a GIMP
// layer, and the frame a viewer shows of the layers.
using RgbaTopDown = std::vector<uint8_t>;
// Red, green, blue, a colour after another: a palette.
using RgbPalette = std::vector<uint8_t>;

// The order of a pixel's three colour bytes.
enum class ColorOrder { kBgr, kRgb };
