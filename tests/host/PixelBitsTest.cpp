// The maker's bits a pixel, set, tested and copied a word at a time: each
// run against the same done a bit at a time, at offsets inside a word and
// across word ends.
#include <gtest/gtest.h>

#include <vector>

#include "host/call/PixelBits.h"

namespace {

constexpr size_t kBits = 300;

// Bits of a pattern that is not the same from word to word.
PixelBits Pattern() {
  PixelBits bits = ClearBits(kBits);
  for (size_t i = 0; i < kBits; ++i)
    if ((i * 7 + i / 5) % 3 == 0) SetBit(bits, i);
  return bits;
}

struct BitRun {
  size_t from, to, count;
};

const BitRun kRuns[] = {
    {0, 0, 0},     {0, 0, 64},   {0, 0, 300},  {3, 5, 1},     {5, 3, 59},    {60, 2, 10},
    {2, 60, 10},   {63, 1, 130}, {1, 63, 130}, {64, 128, 64}, {70, 7, 200},  {7, 70, 200},
    {100, 99, 65}, {99, 100, 63}, {130, 0, 170}, {0, 130, 170}, {299, 299, 1}, {20, 150, 128},
};

TEST(PixelBitsTest, SetBitsSetsTheRunAndNothingElse) {
  for (const BitRun& run : kRuns) {
    PixelBits bits = ClearBits(kBits);
    SetBits(bits, run.to, run.count);
    for (size_t i = 0; i < kBits; ++i)
      EXPECT_EQ(BitAt(bits, i), i >= run.to && i < run.to + run.count) << run.to << "+" << run.count << " bit " << i;
  }
}

TEST(PixelBitsTest, AllSetTellsWhetherTheRunIsFull) {
  for (const BitRun& run : kRuns) {
    PixelBits bits = ClearBits(kBits);
    SetBits(bits, run.to, run.count);
    EXPECT_TRUE(AllSet(bits, run.to, run.count)) << run.to << "+" << run.count;
    if (run.count == 0) continue;
    // Any one bit clear, first, last or inside, and the run is not full.
    for (size_t gap : {run.to, run.to + run.count / 2, run.to + run.count - 1}) {
      PixelBits missing = bits;
      missing.words[gap >> 6] &= ~(uint64_t(1) << (gap & 63));
      EXPECT_FALSE(AllSet(missing, run.to, run.count)) << run.to << "+" << run.count << " gap " << gap;
    }
  }
}

TEST(PixelBitsTest, CopyBitsSetsWhereTheSourceHasThem) {
  const PixelBits from = Pattern();
  for (const BitRun& run : kRuns) {
    if (run.from + run.count > kBits || run.to + run.count > kBits) continue;
    PixelBits to = ClearBits(kBits);
    SetBit(to, 0);  // set bits stay set
    CopyBits(from, run.from, to, run.to, run.count);
    for (size_t i = 0; i < kBits; ++i) {
      const bool inRun = i >= run.to && i < run.to + run.count;
      const bool expected = i == 0 || (inRun && BitAt(from, run.from + (i - run.to)));
      EXPECT_EQ(BitAt(to, i), expected) << run.from << "->" << run.to << "+" << run.count << " bit " << i;
    }
  }
}

TEST(PixelBitsTest, SetFlaggedBitsSetsTheFlaggedOnes) {
  const PixelBits pattern = Pattern();
  for (const BitRun& run : kRuns) {
    if (run.from + run.count > kBits || run.to + run.count > kBits) continue;
    std::vector<uint8_t> flags(run.count);
    for (size_t k = 0; k < run.count; ++k) flags[k] = BitAt(pattern, run.from + k);
    PixelBits bits = ClearBits(kBits);
    SetFlaggedBits(bits, run.to, flags.data(), run.count);
    for (size_t i = 0; i < kBits; ++i) {
      const bool expected = i >= run.to && i < run.to + run.count && flags[i - run.to];
      EXPECT_EQ(BitAt(bits, i), expected) << run.from << "->" << run.to << "+" << run.count << " bit " << i;
    }
  }
}

}  // namespace
