// --resize WxH and --scale F: the host scales each picture before the plug-in
// sees it, with stb_image_resize (Mitchell filter when shrinking, Catmull-Rom
// when enlarging, in linear light).
#pragma once

#include <cstdint>
#include <string>

#include "host/readers/ImageFile.h"

struct ResizeSettings {
  int32_t width = 0, height = 0;  // --resize; 0: not given, or follows the shape
  double scale = 0;               // --scale; 0: not given
};

// The size a picture of `width` x `height` becomes; false with `error` when
// the result would have a side below 1 or above 65535, or more pixels than a
// picture read from a file may have (AGIF_MAX_PIXELS).
bool ResizedSize(const ResizeSettings& settings, int32_t width, int32_t height, int32_t& outWidth,
                 int32_t& outHeight, std::string& error);

// Scales `picture` in place to `width` x `height`. Transparent pixels (of the
// picture's transparent colour, when `holes` is set) are weighted out, so no
// colour bleeds from them; a pixel that comes out mostly transparent is a hole.
bool ResizePicture(HostPicture& picture, int32_t width, int32_t height, bool holes, std::string& error);
