// What `agif build` does to the images before the plug-ins see them, as a
// person would in an editor. None of it given: the plug-ins' own bytes.
#pragma once

#include <optional>

#include "host/prep/Quality.h"
#include "host/prep/Resize.h"

struct BuildOptions {
  QualitySettings quality;    // --quality, --dither, --shared-palette
  bool optimize = false;      // --optimize
  std::optional<int> fps;     // --fps
  bool resize = false;        // --resize or --scale given
  ResizeSettings size;
};
