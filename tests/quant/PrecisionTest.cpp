// Too many distinct colours make the quantizer work at a lower precision.
#include <algorithm>
#include <random>
#include <set>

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

}  // namespace
