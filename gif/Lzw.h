// The LZW code stream of one GIF image, cut into data sub-blocks of 1..254 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// initBits = minimum code size + 1 (3..9); count >= 1; every pixel below 2^(initBits-1).
void LzwCompress(int initBits, FILE* stream, const uint8_t* pixels, size_t count);
