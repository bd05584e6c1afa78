// Too many distinct colours make the quantizer work at a lower precision.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/quant/QuantFixture.h"

namespace {

// `distinct` colours (c0 = i mod 256, c1 = i / 256), all with component 2 = c2.
TestImage DistinctColours(int distinct, uint8_t c2) {
  std::vector<Rgb> row;
  for (int i = 0; i < distinct; ++i) row.push_back({uint8_t(i & 255), uint8_t(i >> 8), c2});
  return RowImage(row);
}

struct PrecisionCase {
  int distinct;
  uint8_t c2;
  Rgb expected;  // the mean at N = 1, as written to the table
};

void PrintTo(const PrecisionCase& c, std::ostream* os) {
  *os << c.distinct << " colours, component 2 = " << int(c.c2);
}

class QuantPrecision : public testing::TestWithParam<PrecisionCase> {};

// 32768 colours still fit at full precision; the 32769th drops the channel
// maximum to 127: v becomes v * 127 / 255, and a map value m becomes m * 255 / 127.
TEST_P(QuantPrecision, ChannelMaximumFollowsTheColourCount) {
  const PrecisionCase& c = GetParam();
  const QuantResult r = Quantize(DistinctColours(c.distinct, c.c2), 1);
  EXPECT_EQ(r.Entry(0), c.expected);
  EXPECT_TRUE(std::all_of(r.indices.begin(), r.indices.end(), [](uint8_t v) { return v == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuantPrecision,
                         testing::Values(PrecisionCase{32768, 3, {127, 63, 3}},
                                         PrecisionCase{32768, 2, {127, 63, 2}},
                                         PrecisionCase{32769, 3, {126, 62, 2}},  // 3 -> 1 -> 2
                                         PrecisionCase{32769, 2, {126, 62, 0}},  // 2 -> 0
                                         PrecisionCase{32769, 255, {126, 62, 255}}));  // 127 -> 255

// Uniform noise over 64K pixels has too many colours at 6 bits per component,
// so the table comes from 5-bit values: each is m * 255 / 31.
TEST(QuantPrecisionReduction, NoiseEndsAtFiveBits) {
  std::mt19937 rng(99);
  TestImage image{256, 256, {}};
  image.pixels.resize(256 * 256 * 3);
  for (uint8_t& v : image.pixels) v = uint8_t(rng());
  std::set<int> fiveBit;
  for (int m = 0; m <= 31; ++m) fiveBit.insert(m * 255 / 31);

  const QuantResult r = Quantize(image, 256);
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(fiveBit.count(r.table[size_t(256 * k + i)])) << "entry " << i << " component " << k;
    }
  }
}

// v at a channel maximum of 255 brought down to channelMax, halving as the
// quantizer does: 255, 127, 63, 31.
int Reduced(int v, int channelMax) {
  for (int max = 255; max > channelMax; max /= 2) v = v * (max / 2) / max;
  return v;
}

struct MappingCase {
  std::string name;
  int channelMax;  // where the image's colour count leaves the precision
  int N;
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

// 256 x 256 pixels whose colour counts put each case at its precision.
TestImage MappingImage(const std::string& name) {
  std::mt19937 rng(5);
  TestImage image{256, 256, {}};
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      Rgb c{uint8_t(x), uint8_t(y), 0};
      if (name == "Noise") c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
      if (name == "SixBits") c[2] = uint8_t(rng() % 8);
      if (name == "FullPrecision") c = {uint8_t(x & ~7), uint8_t(y & ~7), uint8_t((x + y) % 4)};
      image.pixels.insert(image.pixels.end(), c.begin(), c.end());
    }
  }
  return image;
}

class QuantMapping : public testing::TestWithParam<MappingCase> {};

// Colours are counted once, each pixel when it comes, and the precision drops
// part-way through the image: the pixels counted before a drop must map just
// like those after it. Every pixel gets the entry nearest to its colour at the
// final precision, the lowest index among equally near ones.
TEST_P(QuantMapping, EveryPixelGetsTheNearestEntry) {
  const MappingCase& c = GetParam();
  const TestImage image = MappingImage(c.name);
  const QuantResult r = Quantize(image, c.N);
  // The table holds m * 255 / channelMax; take the entries back to m.
  std::vector<Rgb> map(size_t(c.N));
  for (int i = 0; i < c.N; ++i) {
    for (int k = 0; k < 3; ++k) {
      int m = 0;
      while (m <= c.channelMax && m * 255 / c.channelMax != r.table[size_t(256 * k + i)]) ++m;
      ASSERT_LE(m, c.channelMax) << "entry " << i << " is not at a channel maximum of " << c.channelMax;
      map[size_t(i)][size_t(k)] = uint8_t(m);
    }
  }
  for (size_t p = 0; p < r.indices.size(); ++p) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < c.N; ++i) {
      int d = 0;
      for (size_t k = 0; k < 3; ++k) {
        const int diff = Reduced(image.pixels[3 * p + k], c.channelMax) - map[size_t(i)][k];
        d += diff * diff;
      }
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    ASSERT_EQ(r.indices[p], best) << "pixel " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Precisions, QuantMapping,
                         testing::Values(MappingCase{"FullPrecision", 255, 64},  // 4096 colours
                                         MappingCase{"SevenBits", 127, 100},     // 65536, then 16384
                                         MappingCase{"SixBits", 63, 256},        // one drop part-way
                                         MappingCase{"Noise", 31, 256}),         // two drops
                         [](const testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

}  // namespace
