// Runs of one pixel value, which both coders jump along with run codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// How many pixels from p on (before end) equal v.
inline size_t LzwRunLength(const uint8_t* p, const uint8_t* end, uint8_t v) {
  const uint64_t pattern = 0x0101010101010101ull * v;
  const uint8_t* q = p;
  while (end - q >= 8) {
    uint64_t word;
    std::memcpy(&word, q, sizeof word);
    const uint64_t diff = word ^ pattern;
    if (diff != 0) return static_cast<size_t>(q - p) + static_cast<size_t>(__builtin_ctzll(diff) >> 3);
    q += 8;
  }
  while (q < end && *q == v) ++q;
  return static_cast<size_t>(q - p);
}

// Whether the four pixels from p on are all v: worth coding as a run.
inline bool LzwRunFollows(const uint8_t* p, const uint8_t* end, uint32_t v) {
  if (end - p < 4) return false;
  uint32_t next4;
  std::memcpy(&next4, p, sizeof next4);
  return next4 == v * 0x01010101u;
}
