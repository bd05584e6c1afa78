// Turning an editor's pixel rows into the host image a plug-in reads, by the
// rules the image files follow: grey becomes equal red, green and blue, a
// palette index its colour, and a pixel whose alpha is below 128 the
// transparent colour (GIF transparency is one bit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/call/HostPicture.h"
#include "host/call/PixelBuffers.h"

enum PixelLayout {
  PIXELS_RGB,       // red, green, blue
  PIXELS_RGBA,      // red, green, blue, alpha
  PIXELS_GRAY,      // grey
  PIXELS_GRAYA,     // grey, alpha
  PIXELS_INDEXED,   // palette index
  PIXELS_INDEXEDA,  // palette index, alpha
};

// Bytes a pixel takes in `layout`.
size_t PixelLayoutBytes(PixelLayout layout);

// `rows`: `height` rows of `width` pixels, top row first, without gaps.
// `colormap`: `numColors` entries of red, green, blue (indexed layouts only;
// an index past its end reads as black). `transparentColor` is red, green, blue.
// Returns false with `error` set when the sizes cannot be held.
bool ToHostPicture(const uint8_t* rows, int32_t width, int32_t height, PixelLayout layout, const uint8_t* colormap,
                   int numColors, const uint8_t transparentColor[3], HostPicture& picture, std::string& error);

// The same rows as red, green, blue and alpha (255 where the layout has
// none), by the same rules for grey and palettes.
RgbaTopDown ToRgba(const uint8_t* rows, int32_t width, int32_t height, PixelLayout layout, const uint8_t* colormap,
                   int numColors);
