// Median-cut reduction of a 24-bit image to at most N colours.
#pragma once

#include <cstdint>

// pic8: width * height indices out; pic24: width * height * 3 bytes in (left
// unchanged); colorTable: 768 bytes out in three planes that follow the input's
// component order; only entries 0..N-1 are written. Needs width, height >= 1 and
// 1 <= N <= 256, and width * height below 2^31 (pixel counts are 32-bit).
// Always returns 0.
int conv24to8(uint8_t* pic8, const uint8_t* pic24, uint8_t* colorTable, int width, int height, int N);
