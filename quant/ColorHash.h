// The bucket of a colour in the colour hash. The histogram lists the colours
// bucket by bucket, newest first within a bucket: the order the first box
// sort receives them in, which decides between colours it finds equal.
#pragma once

#include <cstdint>

constexpr int kColorHashBuckets = 6553;

inline int HashColor(uint8_t c0, uint8_t c1, uint8_t c2) {
  return (int(c0) * 33023 + int(c1) * 30013 + int(c2) * 27011) % kColorHashBuckets;
}
