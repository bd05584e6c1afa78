// The distinct colours of an image as they are found.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quant/ScratchArray.h"

// More distinct colours than this and the precision drops.
constexpr int32_t kMaxColors = 32768;

// A colour at the working precision: its components side by side, `bits` each.
inline uint32_t PackColor(uint8_t c0, uint8_t c1, uint8_t c2, int bits) {
  return uint32_t(c0) | uint32_t(c1) << bits | uint32_t(c2) << 2 * bits;
}

// A colour's pixel count in the low 32 bits (below 2^31, so adding a pixel
// never carries). Above them, at 7 bits, one bit for each of the (at most
// 27) full-precision colours that reduce to this one, set once a pixel of it
// is seen: one word, so a pixel updates both in one read and one write.
using ColorTally = uint64_t;

inline int32_t PixelCount(ColorTally tally) { return int32_t(uint32_t(tally)); }

// Colours numbered in the order they first appeared, with their tallies.
struct ColorList {
  int bits = 8;  // of each component of the keys
  int32_t size = 0;
  ScratchArray<uint32_t> keys{size_t(kMaxColors)};
  ScratchArray<ColorTally> tallies{size_t(kMaxColors)};

  bool Full() const { return size == kMaxColors; }

  // Adds a colour with no pixels yet (the list must not be full); returns its number.
  int32_t Append(uint32_t key) {
    keys[size_t(size)] = key;
    tallies[size_t(size)] = 0;
    return size++;
  }
};
