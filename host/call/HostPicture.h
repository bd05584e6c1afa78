// The host's current image, as every host hands it to a plug-in.
#pragma once

#include <cstdint>

#include "host/call/PixelBuffers.h"

struct HostPicture {
  int32_t width = 0;
  int32_t height = 0;
  BgrBottomUp pixels;
  // The colour of the picture's transparent pixels (red, green, blue), which
  // the host hands to the plug-in, and whether any pixel had alpha below 128.
  uint8_t transparentColor[3] = {255, 0, 255};
  bool hasHoles = false;
};
