// The maker's own mapping of a frame's rows to its palette: the nearest colour
// of every pixel, found exactly, with error diffusion held back on edges, on
// texture and where the nearest colour is already close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/call/HostPicture.h"

// A frame's opaque colours, ready for the nearest-colour search: sorted by the
// channel along which they spread most, so a search can stop as soon as that
// channel alone is farther than the best colour found. Read only once made,
// so every stripe of a frame shares one.
struct RemapPalette {
  struct Entry {
    uint8_t c[3];    // red, green, blue
    uint8_t key;     // c[keyChannel]
    uint16_t index;  // place in the palette given: ties go to the lowest
  };
  std::vector<Entry> sorted;  // by key, then by index
  int keyChannel = 1;
  uint16_t firstAtLeast[257] = {};  // first entry of `sorted` whose key is at least v
};

// `rgb`: red, green, blue triples, at least one.
RemapPalette MakeRemapPalette(const std::vector<uint8_t>& rgb);

// The entry of `palette` nearest to red, green, blue in plain squared
// distance, the lowest index among equally near ones.
const RemapPalette::Entry& NearestEntry(const RemapPalette& palette, const uint8_t rgb[3]);

// Maps rows [first, end) of `picture` (counted from its top row) to
// `palette`, in place, with `dither` (0 none .. 1 full) of the error carried
// on. Reads and writes nothing outside those rows, so stripes of one picture
// can be mapped side by side and the result depends only on the stripe.
// With `holes` set, pixels of `holeColor` (red, green, blue) stay as they
// are and take no error; a pixel mapped to `holeColor` moves by one step of
// blue, so the plug-in never takes it for transparent.
void RemapStripe(HostPicture& picture, size_t first, size_t end, const RemapPalette& palette, float dither,
                 bool holes, const uint8_t holeColor[3]);
