// The bucket of a colour in the chained colour hash. The histogram is read back
// bucket by bucket, so the buckets fix the order in which the first box sort
// receives the colours, even though no chains are built any more.
#pragma once

#include <cstdint>

constexpr int kColorHashBuckets = 6553;

inline int HashColor(uint8_t c0, uint8_t c1, uint8_t c2) {
  return (int(c0) * 33023 + int(c1) * 30013 + int(c2) * 27011) % kColorHashBuckets;
}
