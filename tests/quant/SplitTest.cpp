// How boxes are cut, averaged and chosen.
#include <algorithm>
#include <string>

#include "tests/quant/QuantFixture.h"

namespace {

TEST(QuantSplit, OneColourIsTheCountWeightedTruncatedMean) {
  const QuantResult r = Quantize(InterleavedImage({{{0, 0, 0}, 3}, {{10, 20, 255}, 1}}), 1);
  EXPECT_EQ(r.Entry(0), (Rgb{2, 5, 63}));
  EXPECT_TRUE(std::all_of(r.indices.begin(), r.indices.end(), [](uint8_t v) { return v == 0; }));
}

// Over 8.4 million pixels of 255 the sums no longer fit in 32 bits.
TEST(QuantSplit, MeanOfAVeryLargeImage) {
  TestImage image{3000, 3000, std::vector<uint8_t>(3000 * 3000 * 3, 255)};
  image.pixels[0] = image.pixels[1] = image.pixels[2] = 0;
  const QuantResult r = Quantize(image, 1);
  EXPECT_EQ(r.Entry(0), (Rgb{254, 254, 254}));
}

struct SplitCase {
  std::string name;
  std::vector<std::pair<Rgb, int>> colours;
  Rgb entry0, entry1;  // at N = 2
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class QuantTwoBoxes : public testing::TestWithParam<SplitCase> {};

TEST_P(QuantTwoBoxes, FirstCutGivesTheseMeans) {
  const SplitCase& c = GetParam();
  std::vector<std::pair<Rgb, int>> scrambled(c.colours.rbegin(), c.colours.rend());
  const QuantResult r = Quantize(InterleavedImage(scrambled), 2);
  EXPECT_EQ(r.Entry(0), c.entry0);
  EXPECT_EQ(r.Entry(1), c.entry1);
}

INSTANTIATE_TEST_SUITE_P(
    Median, QuantTwoBoxes,
    testing::Values(
        // The cut stops one short of the last colour however heavy that is.
        SplitCase{"HeavyLast",
                  {{{0, 0, 0}, 1}, {{50, 0, 0}, 1}, {{100, 0, 0}, 1}, {{150, 0, 0}, 1}, {{200, 0, 0}, 10}},
                  {200, 0, 0}, {75, 0, 0}},
        // The first colour alone reaches half of the pixels.
        SplitCase{"HeavyFirst",
                  {{{0, 0, 0}, 10}, {{50, 0, 0}, 1}, {{100, 0, 0}, 1}, {{150, 0, 0}, 1}, {{200, 0, 0}, 1}},
                  {0, 0, 0}, {125, 0, 0}},
        // Exactly half below: the cut stops there; equal boxes keep their order.
        SplitCase{"ExactHalf",
                  {{{0, 0, 0}, 3}, {{50, 0, 0}, 1}, {{100, 0, 0}, 1}, {{150, 0, 0}, 3}},
                  {12, 0, 0}, {137, 0, 0}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Three colours whose order differs between the two tied axes: sorted along
// the preferred one, A is cut off alone.
INSTANTIATE_TEST_SUITE_P(
    Axis, QuantTwoBoxes,
    testing::Values(
        // 77 * 150 == 150 * 77: component 0.
        SplitCase{"Spread0Equals1",
                  {{{0, 77, 0}, 1}, {{75, 0, 0}, 1}, {{150, 40, 0}, 1}},
                  {112, 20, 0}, {0, 77, 0}},
        // 77 * 29 == 29 * 77: component 0.
        SplitCase{"Spread0Equals2",
                  {{{0, 0, 77}, 1}, {{14, 0, 0}, 1}, {{29, 0, 38}, 1}},
                  {21, 0, 19}, {0, 0, 77}},
        // 150 * 29 == 29 * 150: component 1.
        SplitCase{"Spread1Equals2",
                  {{{0, 0, 150}, 1}, {{0, 14, 0}, 1}, {{0, 29, 75}, 1}},
                  {0, 21, 37}, {0, 0, 150}},
        SplitCase{"Spread2Largest",
                  {{{30, 0, 0}, 1}, {{0, 0, 100}, 1}, {{15, 0, 200}, 1}},
                  {7, 0, 150}, {30, 0, 0}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Colours with equal component 0 keep the histogram's order through the sort:
// buckets in ascending order, the newest colour first within a bucket.
// (0,0,1) and (0,41,52) share bucket 799; (0,1,0) is in bucket 3801.
struct OrderCase {
  std::string name;
  std::vector<Rgb> row;
  Rgb entry0, entry1;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class QuantHistogramOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(QuantHistogramOrder, DecidesWhichTiedColourIsCutOff) {
  const OrderCase& c = GetParam();
  const QuantResult r = Quantize(RowImage(c.row), 2);
  EXPECT_EQ(r.Entry(0), c.entry0);
  EXPECT_EQ(r.Entry(1), c.entry1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantHistogramOrder,
    testing::Values(
        OrderCase{"LowerBucketFirst", {{0, 1, 0}, {0, 0, 1}, {200, 0, 0}}, {100, 0, 0}, {0, 0, 1}},
        OrderCase{"LowerBucketFirstEitherWay", {{0, 0, 1}, {0, 1, 0}, {200, 0, 0}}, {100, 0, 0}, {0, 0, 1}},
        OrderCase{"SameBucketNewestFirst", {{0, 0, 1}, {0, 41, 52}, {200, 0, 0}}, {100, 0, 0}, {0, 41, 52}},
        OrderCase{"SameBucketNewestFirstReversed", {{0, 41, 52}, {0, 0, 1}, {200, 0, 0}}, {100, 20, 26}, {0, 0, 1}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// (5,0,0) lies 5 from both entries: its own box (mean (0,0,0), entry 1) and
// (10,0,0) at entry 0. The lower index wins.
TEST(QuantMapping, TieGoesToTheLowerIndex) {
  const Rgb low{0, 0, 0}, mid{5, 0, 0}, high{10, 0, 0};
  const TestImage image = RowImage({low, low, mid, low, high, high, low, high, high, low, high, high, high});
  const QuantResult r = Quantize(image, 2);
  ASSERT_EQ(r.Entry(0), high);
  ASSERT_EQ(r.Entry(1), low);
  const std::vector<uint8_t> expected{1, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(r.indices, expected);
}

}  // namespace
