#include "quant/Histogram.h"

#include <array>

#include "quant/ColorHash.h"

namespace {

WorkingPrecision Halved(const WorkingPrecision& precision) {
  WorkingPrecision half = precision;
  half.channelMax = precision.channelMax / 2;
  half.bits = precision.bits - 1;
  ReducePrecision(half.scale, precision.channelMax, half.channelMax);
  return half;
}

// Counts the pixels from first on into the list at precision (below full);
// returns the first pixel whose colour found the list full, or pixelCount.
size_t CountPixels(const uint8_t* pixels, size_t first, size_t pixelCount, const WorkingPrecision& precision,
                   ColorCounts& counts) {
  ColorList& list = counts.list;
  ColorTally* tallies = list.tallies.data();
  const ComponentScale& scale = precision.scale;
  const uint8_t* p = pixels + 3 * first;
  for (size_t i = first; i < pixelCount; ++i, p += 3) {
    const uint32_t key = PackColor(scale[p[0]], scale[p[1]], scale[p[2]], precision.bits);
    uint16_t& slot = counts.direct.Slot(key);
    if (slot == 0) {
      if (list.Full()) return i;
      slot = uint16_t(list.Append(key) + 1);
    }
    ++tallies[slot - 1u].count;
  }
  return pixelCount;
}

// CountPixels at 7 bits from the first pixel, which also counts the distinct
// full-precision colours into fullColors: each full-precision component is
// one of the 2 or 3 values that share its 7-bit value, so a colour is one of
// at most 27 that share its 7-bit colour, and a bit for each beside the 7-bit
// count tells them apart. That costs far less than a table of all 2^24
// colours, whose accesses miss the cache.
size_t CountSevenBits(const uint8_t* pixels, size_t pixelCount, const WorkingPrecision& seven, ColorCounts& counts,
                      int32_t& fullColors) {
  // One sum of three table entries gives both: the 7-bit colour in bits 0..20
  // and, in bits 24..28, which of its 27 full-precision colours this is.
  std::array<std::array<uint32_t, 256>, 3> part;
  int sub = 0;
  for (int v = 0; v < 256; ++v) {
    sub = v > 0 && seven.scale[size_t(v)] == seven.scale[size_t(v - 1)] ? sub + 1 : 0;
    const uint32_t u = seven.scale[size_t(v)];
    part[0][size_t(v)] = u | uint32_t(sub) << 24;
    part[1][size_t(v)] = u << 7 | uint32_t(3 * sub) << 24;
    part[2][size_t(v)] = u << 14 | uint32_t(9 * sub) << 24;
  }
  ColorList& list = counts.list;
  ColorTally* tallies = list.tallies.data();
  int32_t distinct = 0;
  const uint8_t* p = pixels;
  for (size_t i = 0; i < pixelCount; ++i, p += 3) {
    const uint32_t sum = part[0][p[0]] + part[1][p[1]] + part[2][p[2]];
    const uint32_t key = sum & 0xFFFFFF;
    uint16_t& slot = counts.direct.Slot(key);
    if (slot == 0) {
      if (list.Full()) {
        fullColors = distinct;
        return i;
      }
      slot = uint16_t(list.Append(key) + 1);
    }
    ColorTally& tally = tallies[slot - 1u];
    ++tally.count;
    const uint32_t bit = uint32_t(1) << (sum >> 24);
    distinct += (tally.finer & bit) == 0;
    tally.finer |= bit;
  }
  fullColors = distinct;
  return pixelCount;
}

}  // namespace

void ColorCounts::Reset() {
  if (list.bits > DirectColorNumbers::kMaxBits) {
    hashed.Forget(list);
  } else {
    direct.Forget(list);
  }
  list.size = 0;
}

// An attempt at one precision fails as soon as it meets one colour too many.
// Rather than start again from the first pixel at the next precision, the
// colours counted so far are carried down to it and the count goes on from
// the pixel that failed: the counts and the order of first appearance come
// out as a fresh count at that precision would give them, and each pixel is
// read once however often the precision drops. The count starts at 7 bits
// and only finds out how many colours there are at full precision (a direct
// table of those would be too large); the rare image that fits there is
// counted again, in a hash.
WorkingPrecision CountColors(const uint8_t* pixels, size_t pixelCount, ColorCounts& counts) {
  const WorkingPrecision full;
  WorkingPrecision precision = Halved(full);
  counts.list.bits = precision.bits;
  int32_t fullColors = 0;
  size_t next = CountSevenBits(pixels, pixelCount, precision, counts, fullColors);

  if (next == pixelCount && fullColors <= kMaxColors) {
    counts.direct.Forget(counts.list);
    counts.list.size = 0;
    counts.list.bits = full.bits;
    const uint8_t* p = pixels;
    for (size_t i = 0; i < pixelCount; ++i, p += 3) counts.hashed.Count(PackColor(p[0], p[1], p[2], full.bits), counts.list);
    return full;
  }

  // At 31 there are at most 32768 colours, so this ends there at the latest.
  while (next < pixelCount) {
    const WorkingPrecision half = Halved(precision);
    std::array<uint8_t, 256> step{};
    for (int v = 0; v <= precision.channelMax; ++v) step[size_t(v)] = uint8_t(v * half.channelMax / precision.channelMax);
    counts.direct.Reduce(counts.list, step.data(), half.bits);
    precision = half;
    next = CountPixels(pixels, next, pixelCount, precision, counts);
  }
  return precision;
}

// The chained table this order comes from put each new colour at the head of
// its bucket's chain and was read bucket by bucket: a counting sort by bucket
// that takes the colours newest first gives the same order without the chains.
void BuildHistogram(const ColorList& list, HistogramScratch& scratch, std::vector<HistogramEntry>& histogram) {
  const int bits = list.bits;
  const uint32_t mask = (1u << bits) - 1;
  scratch.bucketStart.assign(size_t(kColorHashBuckets) + 1, 0);
  scratch.bucketOf.resize(size_t(kMaxColors));
  for (int32_t i = 0; i < list.size; ++i) {
    const uint32_t key = list.keys[size_t(i)];
    const int bucket = HashColor(uint8_t(key & mask), uint8_t(key >> bits & mask), uint8_t(key >> 2 * bits));
    scratch.bucketOf[size_t(i)] = uint16_t(bucket);
    ++scratch.bucketStart[size_t(bucket) + 1];
  }
  for (size_t b = 1; b <= size_t(kColorHashBuckets); ++b) scratch.bucketStart[b] += scratch.bucketStart[b - 1];
  for (int32_t i = list.size - 1; i >= 0; --i) {
    const uint32_t key = list.keys[size_t(i)];
    HistogramEntry& entry = histogram[size_t(scratch.bucketStart[scratch.bucketOf[size_t(i)]]++)];
    entry.color[0] = uint8_t(key & mask);
    entry.color[1] = uint8_t(key >> bits & mask);
    entry.color[2] = uint8_t(key >> 2 * bits);
    entry.count = list.tallies[size_t(i)].count;
  }
}
