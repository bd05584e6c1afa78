// The two coders behind LzwCompress. Both give, code for code, the greedy LZW
// of the hashed compressor the format was first written with: that hash only
// ever stops at the pair's own slot or at an empty one, so any exact
// (prefix, pixel) -> code map gives the same codes and so the same bytes.
// gif/README.md says how each is built and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "gif/Lzw.h"

// Every pixel below 2^alphabetBits, alphabetBits <= 4.
void LzwCompressFewColors(int initBits, int alphabetBits, const LzwSink& sink, const uint8_t* pixels, size_t count);
// Every pixel below 2^(initBits - 1).
void LzwCompressManyColors(int initBits, const LzwSink& sink, const uint8_t* pixels, size_t count);
