// Bit and sub-block packing shared by both coders: codes go into a 64-bit
// accumulator, whole bytes into a raw buffer, and the raw buffer out in
// sub-blocks of 254 bytes with one fwrite per batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gif/Lzw.h"

// The coders' helpers must melt into their loops, or the bit accumulator and
// positions they share would live in memory instead of registers.
#define LZW_INLINE __attribute__((always_inline))

constexpr size_t kLzwRawChunks = 256;                        // sub-blocks gathered per fwrite
constexpr size_t kLzwRawCap = kLzwRawChunks * kLzwPacketMax;  // code bytes before framing
constexpr size_t kLzwRawSlack = 16;                          // room for the 8-byte stores

// Where the code bytes of one image collect before they are written.
struct LzwOutput {
  explicit LzwOutput(const LzwSink& to) : sink(to), raw(kLzwRawCap + kLzwRawSlack) {}
  LzwSink sink;
  std::vector<uint8_t> raw;
  std::vector<uint8_t> framed;  // raw bytes with their count bytes, as written to a stream
};

// The bits not yet stored, oldest lowest, and where the next byte goes. A
// coder keeps one as a local so that it stays in registers.
struct LzwBits {
  uint64_t accum = 0;
  int count = 0;
  uint8_t* out = nullptr;
};

// Cuts the raw bytes up to `end` into sub-blocks of 254 (the last may be
// shorter when `final`) and writes them. Returns where the next byte goes: a
// partial block is kept, moved to the front, unless `final` is set.
uint8_t* LzwFlushRaw(LzwOutput& o, uint8_t* end, bool final);

// Adds `width` bits of `value` (at most 57); stores all eight accumulator
// bytes and moves on by the whole ones.
LZW_INLINE inline void LzwPutBits(LzwOutput& o, LzwBits& b, uint64_t value, int width) {
  b.accum |= value << b.count;
  b.count += width;
  std::memcpy(b.out, &b.accum, sizeof b.accum);
  b.out += b.count >> 3;
  b.accum >>= b.count & ~7;
  b.count &= 7;
  if (b.out >= o.raw.data() + kLzwRawCap) b.out = LzwFlushRaw(o, b.out, false);
}

// After the end code: the last byte padded with zero bits, every sub-block
// written, the stream flushed.
void LzwFinish(LzwOutput& o, LzwBits& b);
