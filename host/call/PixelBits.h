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

// Bits i to i + count - 1 set, a word at a time where whole words are set.
inline void SetBits(PixelBits& bits, size_t i, size_t count) {
  const size_t end = i + count;
  while (i < end && (i & 63)) SetBit(bits, i++);
  for (; i + 64 <= end; i += 64) bits.words[i >> 6] = ~uint64_t(0);
  while (i < end) SetBit(bits, i++);
}

// Whether bits i to i + count - 1 are all set.
inline bool AllSet(const PixelBits& bits, size_t i, size_t count) {
  const size_t end = i + count;
  for (; i < end && (i & 63); ++i)
    if (!BitAt(bits, i)) return false;
  for (; i + 64 <= end; i += 64)
    if (bits.words[i >> 6] != ~uint64_t(0)) return false;
  for (; i < end; ++i)
    if (!BitAt(bits, i)) return false;
  return true;
}

// The `count` (at most 64) bits from bit i on, the first the lowest.
inline uint64_t BitsFrom(const PixelBits& bits, size_t i, size_t count) {
  const size_t word = i >> 6, shift = i & 63;
  uint64_t v = bits.words[word] >> shift;
  if (shift > 0 && shift + count > 64) v |= bits.words[word + 1] << (64 - shift);
  return count == 64 ? v : v & ((uint64_t(1) << count) - 1);
}

// Sets bits i to i + count - 1 (count at most 64) where `v` has them, its lowest first.
inline void OrBitsAt(PixelBits& bits, size_t i, uint64_t v, size_t count) {
  const size_t word = i >> 6, shift = i & 63;
  bits.words[word] |= v << shift;
  if (shift > 0 && shift + count > 64) bits.words[word + 1] |= v >> (64 - shift);
}

// Sets the bits from `to` on where `from` has them set from `at` on, `count` of them.
inline void CopyBits(const PixelBits& from, size_t at, PixelBits& bits, size_t to, size_t count) {
  for (size_t done = 0; done < count; done += 64) {
    const size_t n = count - done < 64 ? count - done : 64;
    OrBitsAt(bits, to + done, BitsFrom(from, at + done, n), n);
  }
}

// Sets bits i to i + count - 1 where `flags` (a byte each, 0 or 1) has a 1.
inline void SetFlaggedBits(PixelBits& bits, size_t i, const uint8_t* flags, size_t count) {
  for (size_t done = 0; done < count; done += 64) {
    const size_t n = count - done < 64 ? count - done : 64;
    uint64_t v = 0;
    for (size_t k = 0; k < n; ++k) v |= uint64_t(flags[done + k]) << k;
    OrBitsAt(bits, i + done, v, n);
  }
}
