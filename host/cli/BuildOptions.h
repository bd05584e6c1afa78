// What `agif build` does to the images before the plug-ins see them and to
// the GIF they write. By default it is a GIF maker: it prepares each frame
// (what changed, colours exact where they fit), at 10 frames a second, and
// finishes the file. --plain, and every option that needs the plug-ins' own
// cropping, gives the plug-ins' own bytes.
#pragma once

#include <optional>
#include <vector>

#include "host/prep/Quality.h"
#include "host/prep/Resize.h"

// The frame rate of a build that names neither --fps nor --delay.
constexpr int kMakerFps = 10;

struct BuildOptions {
  QualitySettings quality;    // --quality, --dither, --shared-palette
  bool optimize = false;      // --optimize: the maker's preparation, said outright
  bool plain = false;         // --plain
  bool finish = true;         // --no-finish: the maker's GIF as the plug-ins wrote it
  std::optional<int> fps;     // --fps
  bool resize = false;        // --resize or --scale given
  ResizeSettings size;
  // Set by a host that hands agif frames it composited itself (GIMP's
  // layers), never by the command line: an image's own delay (< 0: the
  // build's), and that every frame is what a viewer shows, its transparent
  // pixels transparent whatever frame 1 is.
  std::vector<long long> imageDelaysMs;
  bool framesAsShown = false;
};
