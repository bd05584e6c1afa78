// A large cell's exact colours found on bands of rows side by side must be
// what the scan on one thread gives: the order of first appearance across
// bands, transparent pixels on and off the screen, and the scan's own answer
// (limits, overflow) wherever the colours come near the limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "frame/CellColors.h"
#include "tests/frame/CellFixture.h"

namespace {

// Four bands of 256 rows when four threads are allowed; an odd width, so
// that rows do not start on a word.
constexpr int kW = 257, kH = 1024, kBandRows = kH / 4;

struct BandCase {
  const char* name;
  int maxColors;
  bool motion;  // placed at (-9, -40) on a 240 x 960 screen: off it on all four sides; else a still cell
  int transIdx;
  bool exact;  // what the scan gives: the exact colours, else the quantizer's
  // Pixel (x, y)'s colour; `rng` drawn once a pixel, in scan order.
  std::function<Rgb(int x, int y, std::mt19937& rng)> pixel;
};

// One of colours lo..hi-1 at random.
Rgb Among(std::mt19937& rng, int lo, int hi) { return Colour(lo + static_cast<int>(rng() % unsigned(hi - lo))); }

int Band(int y) { return y / kBandRows; }

const Rgb kPaletteTransparent = Colour(7);  // palette entry 5 in the cases that have one

const BandCase kCases[] = {
    {"LaterBandsBringNewColours", 256, false, -1, true,
     [](int, int y, std::mt19937& rng) {
       const int lo[] = {0, 30, 60, 0}, hi[] = {40, 90, 120, 253};
       return Among(rng, lo[Band(y)], hi[Band(y)]);
     }},
    {"MostColoursWithTransparentPixels", 256, false, -1, true,
     [](int, int y, std::mt19937& rng) {
       if (rng() % 97 == 0) return kHostTransparent;
       return Band(y) < 3 ? Among(rng, 0, 5) : Among(rng, 0, 253);
     }},
    {"OneMoreThanTheBandsTogether", 256, false, -1, true,
     [](int, int y, std::mt19937& rng) { return Band(y) == 0 ? Among(rng, 0, 200) : Among(rng, 54, 254); }},
    {"OneMoreWithATransparentPixel", 256, false, -1, false,
     [](int x, int y, std::mt19937& rng) {
       if (x == 100 && y == 600) return kHostTransparent;
       return Band(y) == 0 ? Among(rng, 0, 200) : Among(rng, 54, 254);
     }},
    {"OneBandTooMany", 256, false, -1, true,
     [](int, int y, std::mt19937& rng) { return Band(y) == 2 ? Among(rng, 0, 254) : Among(rng, 0, 3); }},
    // The scan keeps 254 colours exactly when the last one comes last: the
    // transparent pixels off the screen must keep index 0.
    {"FullTableWithTransparentPixelsOffTheScreen", 256, true, -1, true,
     [](int x, int y, std::mt19937& rng) {
       if (x == kW - 1 && y == kH - 1) return Colour(253);
       if (x == 3 && Band(y) == 1) return kHostTransparent;
       return Among(rng, 0, 253);
     }},
    {"TransparentPixelsOnAndOffTheScreen", 256, true, -1, true,
     [](int, int y, std::mt19937& rng) {
       if (rng() % 50 == 0) return kHostTransparent;
       return Among(rng, 0, 40 + Band(y) * 20);
     }},
    {"PaletteEntryTransparent", 256, true, 5, true, [](int, int, std::mt19937& rng) { return Among(rng, 0, 120); }},
    {"SmallLimitAtMost", 8, false, -1, true,
     [](int, int y, std::mt19937& rng) {
       if (rng() % 200 == 0) return kHostTransparent;
       return Among(rng, Band(y), Band(y) + 2);  // colours 0..4
     }},
    {"SmallLimitOneMore", 8, false, -1, true,
     [](int, int y, std::mt19937& rng) { return Among(rng, Band(y), Band(y) + 3); }},  // colours 0..5
    {"FourColoursOneKept", 4, true, -1, true,
     [](int x, int, std::mt19937&) { return x % 5 == 0 ? kHostTransparent : Colour(1); }},
    {"FlatButTheLastPixel", 256, false, -1, true,
     [](int x, int y, std::mt19937&) { return x == kW - 1 && y == kH - 1 ? Colour(9) : Colour(4); }},
    {"LastPixelTransparent", 256, false, -1, true,
     [](int x, int y, std::mt19937& rng) { return x == kW - 1 && y == kH - 1 ? kHostTransparent : Among(rng, 0, 10); }},
    {"Photograph", 256, false, -1, false,
     [](int, int, std::mt19937& rng) {
       return Rgb{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng() | 1)};
     }},
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class InBands : public ::testing::TestWithParam<BandCase> {};

CellColors ReduceWithThreads(const char* threads, const BandCase& c, const std::vector<uint8_t>& cell,
                             const std::vector<uint8_t>& screen, const ColorTable& palette) {
  setenv("AGIF_THREADS", threads, 1);
  const CellColors r = ReduceCellColors(HostWith(), cell.data(), c.motion ? Rect{-9, -40, kW, kH} : Rect{0, 0, kW, kH},
                                        c.motion ? screen.data() : nullptr, c.motion ? Screen{240, 960} : Screen{},
                                        palette, c.transIdx, c.maxColors);
  unsetenv("AGIF_THREADS");
  return r;
}

TEST_P(InBands, GiveWhatOneThreadGives) {
  const BandCase& c = GetParam();
  std::mt19937 rng(41);
  std::vector<Rgb> px;
  px.reserve(size_t{kW} * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px.push_back(c.pixel(x, y, rng));
  const std::vector<uint8_t> cell = CellOf(px);
  const std::vector<uint8_t> screen(size_t{240} * 960 * 3, 0);
  ColorTable palette{};
  TableRed(palette, 5) = kPaletteTransparent[0];
  TableGreen(palette, 5) = kPaletteTransparent[1];
  TableBlue(palette, 5) = kPaletteTransparent[2];

  const CellColors want = ReduceWithThreads("1", c, cell, screen, palette);
  const CellColors got = ReduceWithThreads("4", c, cell, screen, palette);
  EXPECT_EQ(want.reservedIndex >= 0, c.exact) << "the case is not what it says";
  EXPECT_EQ(got.numCols, want.numCols);
  EXPECT_EQ(got.transparent, want.transparent);
  EXPECT_EQ(got.reservedIndex, want.reservedIndex);
  EXPECT_EQ(got.colorTable, want.colorTable);
  ASSERT_EQ(got.pixels8.size(), want.pixels8.size());
  for (size_t i = 0; i < want.pixels8.size(); ++i)
    ASSERT_EQ(got.pixels8[i], want.pixels8[i]) << "pixel " << i % kW << ", " << i / kW;
}

INSTANTIATE_TEST_SUITE_P(Cells, InBands, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BandCase>& i) { return std::string(i.param.name); });

}  // namespace
