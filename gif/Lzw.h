// The LZW code stream of one GIF image, cut into data sub-blocks of 1..254 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int kLzwMaxBits = 12;                  // codes are at most 12 bits wide
constexpr int kLzwCodeLimit = 1 << kLzwMaxBits;  // codes 0..4095; 4096 is never assigned
constexpr int kLzwPacketMax = 254;               // bytes in a data sub-block

// The largest code at a width of nBits: 2^n - 1, but 4096 at 12 bits, so that
// the width never grows past 12.
constexpr uint32_t LzwMaxCodeFor(int nBits) {
  return nBits == kLzwMaxBits ? uint32_t{kLzwCodeLimit} : (1u << nBits) - 1;
}

// initBits = minimum code size + 1 (3..9); every pixel below 2^(initBits-1).
// A count of 0 gives a valid empty image (clear and end codes).
void LzwCompress(int initBits, FILE* stream, const uint8_t* pixels, size_t count);
