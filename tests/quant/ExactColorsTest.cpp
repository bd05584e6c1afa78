// Images with at most N colours come back unchanged.
#include <algorithm>
#include <random>
#include <string>

#include "tests/quant/QuantFixture.h"

namespace {

// Checks that the quantizer is lossless when an image has no more than N distinct colours, and
// that it writes only what it should. Each test builds an image, runs Quantize, and compares table
// entries or the colours that the indices lead back to. The table is filled beforehand with a
// value such as 0x55, so an entry left unwritten cannot pass for black padding. The random images
// use fixed seeds, so a failure can be repeated.
const Rgb kBlack{0, 0, 0};

TEST(QuantExactColors, SingleColourFillsEntryZeroAndPadsWithBlack) {
  const Rgb colour{12, 200, 99};
  TestImage image{7, 5, {}};
  // 7 x 5 gives the 35 pixels added here.
  for (int i = 0; i < 35; ++i) image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
  const QuantResult r = Quantize(image, 256, 0x55);
  EXPECT_EQ(r.Entry(0), colour);
  for (int i = 1; i < 256; ++i) EXPECT_EQ(r.Entry(i), kBlack) << "entry " << i;
  EXPECT_TRUE(std::all_of(r.indices.begin(), r.indices.end(), [](uint8_t v) { return v == 0; }));
}

// N must be at least the number of colours, and the counts must differ, since the test expects one
// exact order in the table.
struct FewColoursCase {
  std::string name;
  std::vector<std::pair<Rgb, int>> colours;  // in descending pixel count
  int N;
};

// GoogleTest calls this to print the parameter in failure messages.
void PrintTo(const FewColoursCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::pair<Rgb, int>> ManyColours(int count) {
  std::vector<std::pair<Rgb, int>> colours;
  for (int i = 0; i < count; ++i) {
    // The first component is i, which keeps the colours distinct up to a count of 256. The pixel
    // counts fall by one each time, from 257 down to 2 for 256 colours, so the expected order has
    // no ties.
    colours.push_back({Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)}, count + 1 - i});
  }
  return colours;
}

class QuantFewColours : public testing::TestWithParam<FewColoursCase> {};

TEST_P(QuantFewColours, TableListsColoursByPixelCountThenBlack) {
  const FewColoursCase& c = GetParam();
  // Reversed so that the rarest colour comes first in the image. A table filled in order of
  // appearance would then fail: for FourOfFour the pixels begin with grey (1), blue (3), green (5)
  // and red (9), while entry 0 must be red.
  std::vector<std::pair<Rgb, int>> scrambled(c.colours.rbegin(), c.colours.rend());
  const TestImage image = InterleavedImage(scrambled);
  const QuantResult r = Quantize(image, c.N, 0x55);

  for (size_t i = 0; i < c.colours.size(); ++i) EXPECT_EQ(r.Entry(int(i)), c.colours[i].first) << i;
  // Entries from the last colour up to N are black padding; with four colours and N = 8 these are
  // entries 4 to 7.
  for (int i = int(c.colours.size()); i < c.N; ++i) EXPECT_EQ(r.Entry(i), kBlack) << i;
  for (size_t p = 0; p < r.indices.size(); ++p) {
    const Rgb in{image.pixels[3 * p], image.pixels[3 * p + 1], image.pixels[3 * p + 2]};
    ASSERT_EQ(r.PixelColour(p), in) << "pixel " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuantFewColours,
    testing::Values(
        FewColoursCase{"FourOfFour",
                       {{{200, 10, 10}, 9}, {{10, 200, 10}, 5}, {{10, 10, 200}, 3}, {{90, 90, 90}, 1}},
                       4},
        FewColoursCase{"FourOfEight",
                       {{{200, 10, 10}, 9}, {{10, 200, 10}, 5}, {{10, 10, 200}, 3}, {{90, 90, 90}, 1}},
                       8},
        // A box of two colours splits one plus one however uneven their counts.
        FewColoursCase{"TwoSkewed", {{{0, 0, 0}, 1000}, {{255, 255, 255}, 1}}, 2},
        FewColoursCase{"TwoSkewedOtherWay", {{{255, 255, 255}, 1000}, {{0, 0, 0}, 1}}, 2},
        // Black keeps its own entry rather than a padding one.
        FewColoursCase{"BlackAmongThem", {{{1, 2, 3}, 7}, {{0, 0, 0}, 4}, {{250, 0, 7}, 2}}, 6},
        FewColoursCase{"All256", ManyColours(256), 256}),
    [](const testing::TestParamInfo<FewColoursCase>& info) { return info.param.name; });

TEST(QuantExactColors, RandomImagesWithAtMostNColoursAreReproduced) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 60; ++round) {
    const int N = 1 + int(rng() % 256);
    // Between 1 and N, so the image cannot have too many colours. The palette may repeat a colour
    // or have one that no pixel picks, which only lowers the number.
    const int colourCount = 1 + int(rng() % unsigned(N));
    std::vector<Rgb> palette(static_cast<size_t>(colourCount));
    for (Rgb& c : palette) c = {uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    TestImage image{1 + int(rng() % 60), 1 + int(rng() % 60), {}};
    for (int p = 0; p < image.width * image.height; ++p) {
      const Rgb& c = palette[rng() % palette.size()];
      image.pixels.insert(image.pixels.end(), c.begin(), c.end());
    }
    const QuantResult r = Quantize(image, N);
    for (size_t p = 0; p < r.indices.size(); ++p) {
      const Rgb in{image.pixels[3 * p], image.pixels[3 * p + 1], image.pixels[3 * p + 2]};
      // Checked before the colour, as an index of N or more would read an entry outside the
      // requested map.
      ASSERT_LT(r.indices[p], N);
      ASSERT_EQ(r.PixelColour(p), in) << "round " << round << " pixel " << p << " N " << N;
    }
  }
}

// A noisy image with more colours than the histogram takes, so every step runs.
TEST(QuantExactColors, LeavesInputAndEntriesPastNAlone) {
  std::mt19937 rng(7);
  TestImage image{300, 200, {}};
  image.pixels.resize(300 * 200 * 3);
  for (uint8_t& v : image.pixels) v = uint8_t(rng());
  const std::vector<uint8_t> original = image.pixels;

  const QuantResult r = Quantize(image, 5, 0xA5);
  EXPECT_EQ(image.pixels, original);
  // Padding stops at N: entries 5 to 255 must still hold the fill value. Entry reads components
  // 256 bytes apart, so this covers the tail of each of the three planes.
  for (int i = 5; i < 256; ++i) EXPECT_EQ(r.Entry(i), (Rgb{0xA5, 0xA5, 0xA5})) << "entry " << i;
  EXPECT_TRUE(std::all_of(r.indices.begin(), r.indices.end(), [](uint8_t v) { return v < 5; }));

  // No state carries over: a second call gives the same bytes.
  const QuantResult again = Quantize(image, 5, 0xA5);
  // The whole table is compared, the untouched fill included.
  EXPECT_EQ(again.indices, r.indices);
  EXPECT_EQ(again.table, r.table);
}

}  // namespace
