// Tiny image files made by the tests themselves, written with the real
// libraries, so the readers are checked against files they did not make.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/call/HostPicture.h"

// `samples`: rows top first, `channels` samples a pixel (1 grey, 2 grey+alpha,
// 3 RGB, 4 RGBA, or 1 palette index), each 8 bits or, for depth 16, two bytes
// big-endian. Depth below 8 takes one sample value per byte and packs it.
struct PngLayout {
  int width = 1, height = 1;
  int colorType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> samples;
  std::vector<uint8_t> palette;  // RGB triples
  std::vector<uint8_t> paletteAlpha;  // tRNS for palette images
};

std::vector<uint8_t> EncodePng(const PngLayout& layout);
// RGB (3 components) or grey (1), top row first; progressive: several scans.
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, const std::vector<uint8_t>& samples,
                                int quality = 95, bool progressive = false);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::string& path, const std::string& bytes);

// A flat RGB image with a rectangle of another colour (x0, y0 inclusive, x1, y1 exclusive).
std::vector<uint8_t> RgbWithBox(int width, int height, const uint8_t background[3], int x0, int y0, int x1, int y1,
                                const uint8_t box[3]);
// A binary PPM of RGB samples, top row first.
std::string EncodePpm(int width, int height, const std::vector<uint8_t>& rgb);

// A picture of 0xRRGGBB colours, top row first, as the host holds it (blue,
// green, red, bottom row first); and the colour at (x, y) of one.
HostPicture PictureOf(int width, int height, const std::function<uint32_t(int x, int y)>& color);
uint32_t ColorAt(const HostPicture& picture, int x, int y);
