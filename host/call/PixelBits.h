// One bit for each pixel of an area, row after row: what the maker knows of
// each pixel of a large screen (drawn or not, changed or not) at an eighth of
// a byte a pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PixelBits {
  std::vector<uint64_t> words;
};

// `count` bits, all clear.
inline PixelBits ClearBits(size_t count) { return PixelBits{std::vector<uint64_t>((count + 63) / 64, 0)}; }

inline bool BitAt(const PixelBits& bits, size_t i) { return (bits.words[i >> 6] >> (i & 63)) & 1; }

inline void SetBit(PixelBits& bits, size_t i) { bits.words[i >> 6] |= uint64_t(1) << (i & 63); }
