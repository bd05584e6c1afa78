// The maker's own mapping of a frame's rows to its palette: the nearest colour
// of every pixel, found exactly, with error diffusion held back on edges, on
// texture and where the nearest colour is already close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/call/HostPicture.h"

// A frame's opaque colours (at most 256), ready for the nearest-colour
// search: sorted by their place along the axis they spread most along (the
// principal axis). Two colours lie at least as far apart as their places, so
// a search given a bound (the colour of the pixel before, say) need only
// measure the entries whose place is within that bound, one run of the
// sorted list. Read only once made, so every stripe of a frame shares one.
struct RemapPalette {
  struct Color {
    uint8_t c[3];  // red, green, blue
    // The squared distance to the nearest other entry: a colour whose
    // squared distance to this one, times 4, is below it lies within half
    // that distance, so nearer to this entry than to any other (0 when
    // another entry has this colour).
    int alone;
  };
  std::vector<Color> colors;  // as given
  float axis[3] = {0.57735f, 0.57735f, 0.57735f};  // a unit vector
  // The entries by place, then by index: place, red, green, blue, index.
  // The channels are floats (every distance is a whole number below 2^18,
  // so exact) for four at a time, and end with kPad entries farther than any
  // colour, so a run can be read in whole fours.
  static constexpr size_t kPad = 3;
  std::vector<float> keys;
  std::vector<float> r, g, b;
  std::vector<int32_t> index;
  static constexpr int kKeyOffset = 448;           // places lie within +-sqrt(3) * 255
  uint16_t firstAtLeast[2 * kKeyOffset + 2] = {};  // first sorted entry whose place is at least v - kKeyOffset
};

// `rgb`: red, green, blue triples, 1 to 256 of them.
RemapPalette MakeRemapPalette(const std::vector<uint8_t>& rgb);

// The index of the entry of `palette` nearest to red, green, blue in plain
// squared distance, the lowest among equally near ones.
int NearestIndex(const RemapPalette& palette, const uint8_t rgb[3]);

// Maps rows [first, end) of `picture` (counted from its top row) to
// `palette`, in place, with `dither` (0 none .. 1 full) of the error carried
// on. Reads and writes nothing outside those rows, so stripes of one picture
// can be mapped side by side and the result depends only on the stripe.
// With `holes` set, pixels of `holeColor` (red, green, blue) stay as they
// are and take no error; a pixel mapped to `holeColor` moves by one step of
// blue, so the plug-in never takes it for transparent.
void RemapStripe(HostPicture& picture, size_t first, size_t end, const RemapPalette& palette, float dither,
                 bool holes, const uint8_t holeColor[3]);
