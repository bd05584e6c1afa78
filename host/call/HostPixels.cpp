/*
 * Converts an editor's pixel rows into two kinds of buffer: a bottom-up blue, green, red picture
 * with see-through pixels painted over, and a top-down copy that keeps alpha as it came. Both
 * conversions step through the input by PixelLayoutBytes and read alpha, where the layout has it,
 * from a pixel's last byte. Sizes are checked in ToHostPicture alone; ToRgba needs a width and
 * height that are already valid.
 */
#include "host/call/HostPixels.h"

#include "plugin/Limits.h"

size_t PixelLayoutBytes(PixelLayout layout) {
  switch (layout) {
    case PIXELS_RGB:
      return 3;
    case PIXELS_RGBA:
      return 4;
    case PIXELS_GRAY:
    case PIXELS_INDEXED:
      return 1;
    case PIXELS_GRAYA:
    case PIXELS_INDEXEDA:
      return 2;
  }
  return 0;
}

bool ToHostPicture(const uint8_t* rows, int32_t width, int32_t height, PixelLayout layout, const uint8_t* colormap,
                   int numColors, const uint8_t transparentColor[3], HostPicture& picture, std::string& error) {
  // Tested before `picture` is touched, so a refused layer leaves it as it was, and a negative
  // side never reaches the size_t products below.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    error = "the layer is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels; a GIF frame takes 1 to 65535 pixels a side";
    return false;
  }
  const size_t bytes = PixelLayoutBytes(layout);
  const bool hasAlpha = layout == PIXELS_RGBA || layout == PIXELS_GRAYA || layout == PIXELS_INDEXEDA;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(size_t(width) * size_t(height) * 3, 0);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* in = rows + size_t(y) * size_t(width) * bytes;
    // With height 3, input row 0 goes to output row 2 and input row 2 to output row 0.
    uint8_t* out = picture.pixels.data() + size_t(height - 1 - y) * size_t(width) * 3;  // bottom row first
    for (int32_t x = 0; x < width; ++x, in += bytes, out += 3) {
      uint8_t r = 0, g = 0, b = 0;
      if (layout == PIXELS_RGB || layout == PIXELS_RGBA) {
        r = in[0];
        g = in[1];
        b = in[2];
      } else if (layout == PIXELS_GRAY || layout == PIXELS_GRAYA) {
        r = g = b = in[0];
      } else if (colormap != nullptr && in[0] < numColors) {
        r = colormap[3 * in[0]];
        g = colormap[3 * in[0] + 1];
        b = colormap[3 * in[0] + 2];
      }
      // Comes after the colour lookup so that it overrides it: alpha 127 takes the transparent
      // colour, 128 keeps its own.
      if (hasAlpha && in[bytes - 1] < 128) {
        r = transparentColor[0];
        g = transparentColor[1];
        b = transparentColor[2];
      }
      out[0] = b;
      out[1] = g;
      out[2] = r;
    }
  }
  return true;
}

RgbaTopDown ToRgba(const uint8_t* rows, int32_t width, int32_t height, PixelLayout layout, const uint8_t* colormap,
                   int numColors) {
  const size_t bytes = PixelLayoutBytes(layout);
  const bool hasAlpha = layout == PIXELS_RGBA || layout == PIXELS_GRAYA || layout == PIXELS_INDEXEDA;
  const size_t pixels = size_t(width) * size_t(height);
  // The zero fill is what leaves an index without a palette entry black.
  RgbaTopDown rgba(pixels * 4, 0);
  const uint8_t* in = rows;
  for (uint8_t* out = rgba.data(); out != rgba.data() + rgba.size(); in += bytes, out += 4) {
    if (layout == PIXELS_RGB || layout == PIXELS_RGBA) {
      out[0] = in[0], out[1] = in[1], out[2] = in[2];
    } else if (layout == PIXELS_GRAY || layout == PIXELS_GRAYA) {
      out[0] = out[1] = out[2] = in[0];
    } else if (colormap != nullptr && in[0] < numColors) {
      out[0] = colormap[3 * in[0]], out[1] = colormap[3 * in[0] + 1], out[2] = colormap[3 * in[0] + 2];
    }
    // No threshold here: alpha 100 stays 100.
    out[3] = hasAlpha ? in[bytes - 1] : 255;
  }
  return rgba;
}
