/*
 * Works out the size a picture is to become, then scales its pixels to that size in place.
 * ResizedSize turns the settings into a width and height and refuses sizes beyond the limits;
 * ResizePicture takes such a size, runs the stb filter and puts the result in the picture. With
 * holes, pixels pass through a four-channel copy whose alpha marks them, and come back as three
 * channels. Both report failure through `error` and leave their results untouched then.
 */
#include "host/prep/Resize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {
// Four bytes a pixel (with transparency) must stay below 2^31.
constexpr uint64_t kMaxResizedPixels = (uint64_t(1) << 29) - 1;
}  // namespace

bool ResizedSize(const ResizeSettings& settings, int32_t width, int32_t height, int32_t& outWidth,
                 int32_t& outHeight, std::string& error) {
  double w = width, h = height;
  // A given side wins over the scale. With only a width of 200, a 400 x 300 picture gets
  // lround(300 * 200 / 400) = 150 rows; a side that would round to 0 becomes 1.
  if (settings.width > 0 || settings.height > 0) {
    // A side not given follows the picture's shape.
    w = settings.width > 0 ? settings.width : std::max(1L, std::lround(double(width) * settings.height / height));
    h = settings.height > 0 ? settings.height : std::max(1L, std::lround(double(height) * settings.width / width));
  } else if (settings.scale > 0) {
    // No floor of 1 here: 3 pixels at scale 0.1 round to 0, which the check below refuses.
    w = std::lround(width * settings.scale);
    h = std::lround(height * settings.scale);
  }
  // Tested while still doubles, so the conversions to integers below only see sides from 1 to
  // kMaxImageSide.
  if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) {
    error = "the resized picture would be " + std::to_string(long(w)) + " x " + std::to_string(long(h)) +
            " pixels; a GIF side must be 1.." + std::to_string(kMaxImageSide);
    return false;
  }
  // The resized picture is held whole, like a picture read from a file, and
  // the resampler counts its bytes in an int.
  const uint64_t pixels = uint64_t(w) * uint64_t(h), most = std::min(MaxPixelsSetting(), kMaxResizedPixels);
  if (pixels > most) {
    error = "the resized picture would be " + std::to_string(long(w)) + " x " + std::to_string(long(h)) + " = " +
            std::to_string(pixels) + " pixels, more than " +
            (most == kMaxResizedPixels ? std::string("agif resizes to (") : std::string("AGIF_MAX_PIXELS (")) +
            std::to_string(most) + ")";
    return false;
  }
  outWidth = int32_t(w);
  outHeight = int32_t(h);
  return true;
}

bool ResizePicture(HostPicture& picture, int32_t width, int32_t height, bool holes, std::string& error) {
  if (width == picture.width && height == picture.height) return true;
  if (uint64_t(width) * uint64_t(height) > kMaxResizedPixels ||
      uint64_t(picture.width) * uint64_t(picture.height) > kMaxResizedPixels) {
    error = "the picture is too large to resize";
    return false;
  }
  const uint8_t* hole = picture.transparentColor;
  const size_t inCount = size_t(picture.width) * size_t(picture.height);
  const size_t outCount = size_t(width) * size_t(height);
  const int channels = holes ? 4 : 3;
  BgraBottomUp in;  // the holes as alpha 0, for the filter to weigh out
  const uint8_t* source = picture.pixels.data();
  if (holes) {
    in.resize(inCount * 4);
    for (size_t i = 0; i < inCount; ++i) {
      const uint8_t* p = picture.pixels.data() + 3 * i;
      bool clear = p[2] == hole[0] && p[1] == hole[1] && p[0] == hole[2];
      uint8_t* q = in.data() + 4 * i;
      // Holes are zeroed as well as made clear, so their marker colour never enters the filter.
      q[0] = clear ? 0 : p[0];
      q[1] = clear ? 0 : p[1];
      q[2] = clear ? 0 : p[2];
      q[3] = clear ? 0 : 255;
    }
    source = in.data();
  }
  // Rows bottom first in and out: the filter is the same upside down.
  std::vector<uint8_t> out(outCount * size_t(channels));
  // A stride of 0 means tightly packed rows. Naming channel 3 as alpha, with no premultiplied
  // flag, makes the filter weight colours by it.
  int ok = stbir_resize_uint8_generic(source, picture.width, picture.height, 0, out.data(), width, height, 0,
                                      channels, holes ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0,
                                      STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr);
  if (!ok) {
    error = "the picture could not be resized (out of memory)";
    return false;
  }
  if (holes) {
    // Packs four bytes a pixel into three within one buffer. Going forward is safe because pixel i
    // is written at 3 * i, never past its source at 4 * i, and its bytes are read before they are
    // overwritten.
    for (size_t i = 0; i < outCount; ++i) {
      const uint8_t* q = out.data() + 4 * i;
      uint8_t* p = out.data() + 3 * i;
      if (q[3] < 128) {
        p[0] = hole[2];
        p[1] = hole[1];
        p[2] = hole[0];
      } else {
        uint8_t b = q[0], g = q[1], r = q[2];
        // Colours never land on the transparent one by chance.
        if (r == hole[0] && g == hole[1] && b == hole[2]) b = uint8_t(b ^ 1);
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
    }
    out.resize(outCount * 3);
  } else {
    // Without holes every pixel is opaque, so one that equals the transparent colour gives up one
    // step of blue.
    for (size_t i = 0; i < outCount; ++i) {
      uint8_t* p = out.data() + 3 * i;
      if (p[2] == hole[0] && p[1] == hole[1] && p[0] == hole[2]) p[0] = uint8_t(p[0] ^ 1);
    }
  }
  picture.pixels = std::move(out);
  picture.width = width;
  picture.height = height;
  return true;
}
