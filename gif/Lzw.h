// The LZW code stream of one GIF image, cut into data sub-blocks of 1..254 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int kLzwMaxBits = 12;                  // codes are at most 12 bits wide
constexpr int kLzwCodeLimit = 1 << kLzwMaxBits;  // codes 0..4095; 4096 is never assigned
constexpr int kLzwPacketMax = 254;               // bytes in a data sub-block

// The largest code at a width of nBits: 2^n - 1, but 4096 at 12 bits, so that
// the width never grows past 12.
constexpr uint32_t LzwMaxCodeFor(int nBits) {
  return nBits == kLzwMaxBits ? uint32_t{kLzwCodeLimit} : (1u << nBits) - 1;
}

// Where the sub-blocks go: written to a stream (flushed at the end), or
// appended to bytes in memory when `bytes` is set.
struct LzwSink {
  FILE* stream = nullptr;
  std::vector<uint8_t>* bytes = nullptr;
};

// initBits = minimum code size + 1 (3..9); every pixel below 2^(initBits-1).
// A count of 0 gives a valid empty image (clear and end codes).
void LzwCompress(int initBits, FILE* stream, const uint8_t* pixels, size_t count);
// The most bytes of sub-blocks that `count` pixels can give: a code of at
// most 12 bits per pixel, a clear code at least every 3838 codes, the first
// clear and the end code, and a
// count byte per 254 bytes.
constexpr size_t LzwCodedBound(size_t count) {
  const size_t codes = count + count / 2048 + 4;
  const size_t bytes = (codes * kLzwMaxBits + 7) / 8;
  return bytes + bytes / kLzwPacketMax + 2;
}

// The same sub-blocks appended to `out`, so that images can be coded apart
// from the stream (on other threads) and written in order later.
void LzwCompress(int initBits, std::vector<uint8_t>& out, const uint8_t* pixels, size_t count);
