// The host's quality colours (--quality): each frame reduced with
// libimagequant to no more colours than the plug-in keeps exactly, so the
// plug-in stores those colours as they are instead of running its own
// quantizer on the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/call/PixelBits.h"
#include "host/readers/ImageFile.h"

struct QualitySettings {
  bool enabled = false;
  float dither = 1.0f;         // 0 none .. 1 full error diffusion
  bool sharedPalette = false;  // one palette for all frames
  // The maker's own mapping to the palette (Remap.h) instead of
  // libimagequant's, where it is measured as good; --plain keeps
  // libimagequant's, so its bytes stay as they were.
  bool ownRemap = false;
};

// How many distinct opaque colours the plug-in's exact-colour path keeps for a
// cell with colour limit `maxColors`: two fewer than the limit (one index is
// reserved for transparent pixels, and the table must not fill up), three
// fewer when the cell has transparent pixels.
int ExactColorLimit(int maxColors, bool transparentPixels);

// True when `picture` has at most `limit` distinct colours, not counting the
// pixels of `holeColor` when `holes` is set.
bool FitsColorLimit(const HostPicture& picture, int limit, bool holes, const uint8_t holeColor[3]);
// The same for the pixels that `counted` marks (a bit a pixel, top row first).
bool FitsColorLimit(const HostPicture& picture, int limit, const PixelBits& counted);

// One palette for every frame: the colours of all frames added in order, then
// quantized once. Opaque colours, red, green, blue.
struct SharedPaletteBuilder;
struct SharedPaletteBuilderDeleter {
  void operator()(SharedPaletteBuilder* builder) const;
};
using SharedPaletteHandle = std::unique_ptr<SharedPaletteBuilder, SharedPaletteBuilderDeleter>;

SharedPaletteHandle StartSharedPalette();
bool AddToSharedPalette(SharedPaletteBuilder& builder, const HostPicture& picture, bool holes,
                        const uint8_t holeColor[3], std::string& error);
bool FinishSharedPalette(SharedPaletteBuilder& builder, int limit, RgbPalette& rgb, std::string& error);

// One palette of at most `limit` colours for colours counted over a whole
// animation (0xRRGGBB and how many pixels have it), and libimagequant's mean
// square error of the colours against it (per channel, 0..255 scale).
struct ColorCount {
  uint32_t rgb = 0;
  uint32_t count = 0;
};
bool PaletteOfCounts(const std::vector<ColorCount>& counts, int limit, RgbPalette& rgb, double& meanSquareError,
                     std::string& error);

// Reduces `picture` in place to at most `limit` opaque colours with dithering
// `dither`; pixels of `holeColor` stay as they are when `holes` is set. With
// `palette` (red, green, blue triples) the frame is mapped to those colours.
// The frame's rows are mapped in stripes on the host's workers (Workers.h),
// `order` telling which frame is needed first. `ownRemap` as in
// QualitySettings. The result depends only on the other arguments, so frames
// can be reduced on any thread.
bool ReduceQualityColors(HostPicture& picture, int limit, float dither, bool holes, const uint8_t holeColor[3],
                         const RgbPalette* palette, bool ownRemap, std::string& error, uint64_t order = 0);
