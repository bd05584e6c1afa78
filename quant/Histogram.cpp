#include "quant/Histogram.h"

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
  const PixelKeys keyOf(precision);
  ColorList& list = counts.list;
  ColorTally* tallies = list.tallies.data();
  uint16_t* slots = counts.direct.Slots();
  uint16_t* numbers = counts.pixelNumbers.get();
  const uint8_t* p = pixels + 3 * first;
  for (size_t i = first; i < pixelCount; ++i, p += 3) {
    const uint32_t key = keyOf(p);
    if (slots[key] == 0) {
      if (list.Full()) return i;
      slots[key] = uint16_t(list.Append(key) + 1);
    }
    const uint16_t number = uint16_t(slots[key] - 1u);
    numbers[i] = number;
    ++tallies[number];
  }
  return pixelCount;
}

// Counts as CountPixels does, at 7 bits from the first pixel, and tells
// besides whether the pixels have at most kMaxColors colours at full
// precision. Each full-precision component is one of the 2 or 3 values that
// share its 7-bit value, so a colour is one of at most 27 that share its
// 7-bit colour, and a bit for each beside the 7-bit count tells them apart:
// far cheaper than a bit for each of the 2^24 colours, whose accesses miss
// the cache. Stops at the first pixel that finds the list full, or after the
// one that makes one full-precision colour too many (fits false): the rest
// is plain counting.
size_t CountSevenBitsWatchingFull(const uint8_t* pixels, size_t pixelCount, const WorkingPrecision& seven,
                                  ColorCounts& counts, bool& fits) {
  // The key in bits 0..20 of the sum and, from bit 24, the place of the bit
  // in the tally for which of the key's 27 full-precision colours this is.
  PixelKeys keyOf(seven);
  int sub = 0;
  for (size_t v = 0; v < 256; ++v) {
    sub = v > 0 && seven.scale[v] == seven.scale[v - 1] ? sub + 1 : 0;
    keyOf.part[0][v] |= uint32_t(32 + sub) << 24;
    keyOf.part[1][v] |= uint32_t(3 * sub) << 24;
    keyOf.part[2][v] |= uint32_t(9 * sub) << 24;
  }
  ColorList& list = counts.list;
  ColorTally* tallies = list.tallies.data();
  uint16_t* slots = counts.direct.Slots();
  uint16_t* numbers = counts.pixelNumbers.get();
  int32_t fullColors = 0;
  fits = true;
  const uint8_t* p = pixels;
  for (size_t i = 0; i < pixelCount; ++i, p += 3) {
    const uint32_t sum = keyOf(p);
    const uint32_t key = sum & 0xFFFFFF;
    if (slots[key] == 0) {
      if (list.Full()) return i;
      slots[key] = uint16_t(list.Append(key) + 1);
    }
    const uint16_t number = uint16_t(slots[key] - 1u);
    numbers[i] = number;
    ColorTally& tally = tallies[number];
    // Branch-free: a new full-precision colour is too common to predict.
    const ColorTally bit = ColorTally(1) << (sum >> 24);
    fullColors += (tally & bit) == 0;
    tally = (tally | bit) + 1;
    if (fullColors > kMaxColors) {
      fits = false;
      return i + 1;
    }
  }
  return pixelCount;
}

}  // namespace

PixelKeys::PixelKeys(const WorkingPrecision& precision) {
  for (size_t v = 0; v < 256; ++v) {
    const uint32_t u = precision.scale[v];
    part[0][v] = u;
    part[1][v] = u << precision.bits;
    part[2][v] = u << 2 * precision.bits;
  }
}

void ColorCounts::Reset() {
  if (list.bits > DirectColorNumbers::kMaxBits) {
    hashed.Forget(list);
  } else {
    direct.Forget(list);
  }
  list.size = 0;
  renumberingCount = 0;
}

// An attempt at one precision fails as soon as it meets one colour too many.
// Rather than start again from the first pixel at the next precision, the
// colours counted so far are carried down to it and the count goes on from
// the pixel that failed: the counts and the order of first appearance come
// out as a fresh count at that precision would give them, and each pixel is
// read once however often the precision drops. The count starts at 7 bits
// and only finds out how many colours there are at full precision (a direct
// table of those would be too large); the rare image that fits there is
// counted again, in a hash, and one of no more pixels than kMaxColors, which
// must fit, is counted there straight away.
WorkingPrecision CountColors(const uint8_t* pixels, size_t pixelCount, ColorCounts& counts) {
  if (counts.pixelCapacity < pixelCount) {
    counts.pixelNumbers.reset();
    counts.pixelNumbers.reset(new uint16_t[pixelCount]);
    counts.pixelCapacity = pixelCount;
  }
  const WorkingPrecision full;
  WorkingPrecision precision = Halved(full);
  counts.list.bits = precision.bits;
  bool fullFits = true;
  size_t next = pixelCount;
  if (pixelCount > size_t(kMaxColors))
    next = CountSevenBitsWatchingFull(pixels, pixelCount, precision, counts, fullFits);

  if (next == pixelCount && fullFits) {
    counts.direct.Forget(counts.list);
    counts.list.size = 0;
    counts.list.bits = full.bits;
    counts.hashed.Prepare();
    const uint8_t* p = pixels;
    uint16_t* numbers = counts.pixelNumbers.get();
    // Never full: there are few enough colours.
    for (size_t i = 0; i < pixelCount; ++i, p += 3) {
      numbers[i] = uint16_t(counts.hashed.Count(PackColor(p[0], p[1], p[2], full.bits), counts.list));
    }
    return full;
  }

  // At 31 there are at most 32768 colours, so this ends there at the latest.
  while ((next = CountPixels(pixels, next, pixelCount, precision, counts)) < pixelCount) {
    const WorkingPrecision half = Halved(precision);
    std::array<uint8_t, 256> step{};
    for (int v = 0; v <= precision.channelMax; ++v)
      step[size_t(v)] = uint8_t(v * half.channelMax / precision.channelMax);
    Renumbering& latest = counts.renumberings[size_t(counts.renumberingCount++)];
    latest.endPixel = next;
    latest.count = counts.list.size;
    counts.direct.Reduce(counts.list, step.data(), half.bits, latest.toFinal.data());
    for (int r = 0; r + 1 < counts.renumberingCount; ++r) {
      Renumbering& earlier = counts.renumberings[size_t(r)];
      for (int32_t n = 0; n < earlier.count; ++n)
        earlier.toFinal[size_t(n)] = latest.toFinal[earlier.toFinal[size_t(n)]];
    }
    precision = half;
  }
  return precision;
}

// The chained table this order comes from put each new colour at the head of
// its bucket's chain and was read bucket by bucket: a counting sort by bucket
// that takes the colours newest first gives the same order without the chains.
void BuildHistogram(const ColorList& list, HistogramScratch& scratch, HistogramEntry* histogram) {
  const int bits = list.bits;
  const uint32_t mask = (1u << bits) - 1;
  scratch.bucketStart.assign(size_t(kColorHashBuckets) + 1, 0);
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
    entry.count = PixelCount(list.tallies[size_t(i)]);
  }
}
