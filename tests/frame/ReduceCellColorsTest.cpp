/*
 * Small hand-made cells go through ReduceCellColors, and the tests check the colour count, the
 * table, the reserved index and the 8-bit pixels. Two outcomes are told apart: an exact table with
 * reservedIndex M, or a quantized one with reservedIndex -1. In a still cell transparent pixels
 * come out of the reduction as 0, so several tests then call MarkTransparentPixels with the same
 * cell and colours to give them their final index. The progress test shares two globals with its
 * callback and must reset them before each run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/CellColors.h"
#include "tests/frame/CellFixture.h"

namespace {

const ColorTable kNoPalette{};

// With the defaults the cell is a still one: no screen reference and an empty screen. The palette
// index of -1 leaves the host colour as the sole transparent colour.
CellColors Reduce(const std::vector<uint8_t>& cell, int w, int h, int maxColors, const uint8_t* screenRef = nullptr,
                  int x0 = 0, int y0 = 0, int W = 0, int H = 0) {
  return ReduceCellColors(HostWith(), cell.data(), Rect{x0, y0, w, h}, screenRef, Screen{W, H}, kNoPalette, -1,
                          maxColors);
}

// The tail decides whether a table that is just full overflows. Repeating every colour makes later
// ones search past entry 0, while repeating colour 0 is matched at once.
enum class Tail { AllAgain, FirstOnly };

// numCols counts one entry more than the colours stored, so one colour gives 2. With a limit of 4,
// M is 3, and a transparent pixel seen earlier lowers the room for colours by one more.
struct LimitCase {
  const char* name;
  int maxColors;
  bool transparentFirst;
  int distinct;
  Tail tail;
  int wantNumCols;
  int wantReserved;  // M on the exact path, -1 after the quantizer
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

// Cell: [transparent], colours 0..d-1, then all of them again or colour 0 again.
TEST_P(Limits, ExactOrQuantized) {
  const LimitCase& c = GetParam();
  std::vector<Rgb> px;
  if (c.transparentFirst) px.push_back(kHostTransparent);
  for (int i = 0; i < c.distinct; ++i) px.push_back(Colour(i));
  for (int i = 0; i < (c.tail == Tail::AllAgain ? c.distinct : 1); ++i) px.push_back(Colour(i));
  // The cell is a single row, so the pixel order is exactly the order in which colours are met.
  const CellColors r = Reduce(CellOf(px), static_cast<int>(px.size()), 1, c.maxColors);

  EXPECT_EQ(r.numCols, c.wantNumCols);
  EXPECT_EQ(r.reservedIndex, c.wantReserved);
  EXPECT_EQ(r.transparent, c.transparentFirst ? 1 : 0);
  // Entries from numCols up must stay black on both paths.
  for (int i = r.numCols; i < 256; ++i) ASSERT_EQ(EntryOf(r.colorTable, i), (Rgb{0, 0, 0})) << "entry " << i;
  if (c.wantReserved < 0) {
    // After the quantizer the colours themselves are not predictable here, so it is enough that
    // each index lies inside the table.
    for (uint8_t v : r.pixels8) ASSERT_LT(v, r.numCols);
    return;
  }
  // Exact: colours in order of first appearance, entry `used` left empty.
  ASSERT_EQ(r.numCols, c.distinct + 1);
  for (int i = 0; i < c.distinct; ++i) EXPECT_EQ(EntryOf(r.colorTable, i), Colour(i)) << i;
  EXPECT_EQ(EntryOf(r.colorTable, c.distinct), (Rgb{0, 0, 0}));
  for (size_t p = 0; p < px.size(); ++p) {
    // Index 0 is also the first real colour's, so at this stage the pixels alone do not tell the
    // two apart.
    if (px[p] == kHostTransparent)
      EXPECT_EQ(r.pixels8[p], 0) << p;
    else
      EXPECT_EQ(EntryOf(r.colorTable, r.pixels8[p]), px[p]) << p;
  }
}

// Two limits of 4 show the edge. Three colours repeated fill entries 0..2, and looking up the
// second one again in the full table counts as overflow: 4 columns, no reserved index. With a
// transparent pixel first, two repeated colours are already too many and give 3 columns.
INSTANTIATE_TEST_SUITE_P(
    Cells, Limits,
    ::testing::Values(LimitCase{"OneColour", 256, false, 1, Tail::AllAgain, 2, 255},
                      LimitCase{"Max4TwoColours", 4, false, 2, Tail::AllAgain, 3, 3},
                      LimitCase{"Max4ThreeColours", 4, false, 3, Tail::AllAgain, 4, -1},
                      // A full table survives when every later pixel is entry 0's colour.
                      LimitCase{"Max4ThreeColoursThenFirst", 4, false, 3, Tail::FirstOnly, 4, 3},
                      LimitCase{"Max4FourColours", 4, false, 4, Tail::AllAgain, 4, -1},
                      LimitCase{"Max4TransparentOneColour", 4, true, 1, Tail::AllAgain, 2, 3},
                      LimitCase{"Max4TransparentTwoColours", 4, true, 2, Tail::AllAgain, 3, -1},
                      LimitCase{"Max4TransparentThreeColours", 4, true, 3, Tail::AllAgain, 4, -1},
                      LimitCase{"Max8TransparentFive", 8, true, 5, Tail::AllAgain, 6, 7},
                      LimitCase{"Max8TransparentSix", 8, true, 6, Tail::AllAgain, 7, -1},
                      LimitCase{"Max8Six", 8, false, 6, Tail::AllAgain, 7, 7},
                      LimitCase{"Max8Seven", 8, false, 7, Tail::AllAgain, 8, -1},
                      LimitCase{"Max256Colours254", 256, false, 254, Tail::AllAgain, 255, 255},
                      LimitCase{"Max256Colours255", 256, false, 255, Tail::AllAgain, 256, -1},
                      LimitCase{"Max256Colours300", 256, false, 300, Tail::AllAgain, 256, -1},
                      LimitCase{"Max256TransparentColours253", 256, true, 253, Tail::AllAgain, 254, 255},
                      LimitCase{"Max256TransparentColours254", 256, true, 254, Tail::AllAgain, 255, -1},
                      // Out-of-range limits act as 256: four colours stay exact with M = 255.
                      LimitCase{"MaxMinus1", -1, false, 4, Tail::AllAgain, 5, 255},
                      LimitCase{"Max0", 0, false, 4, Tail::AllAgain, 5, 255},
                      LimitCase{"Max3", 3, false, 4, Tail::AllAgain, 5, 255},
                      LimitCase{"Max300", 300, false, 4, Tail::AllAgain, 5, 255}),
    [](const ::testing::TestParamInfo<LimitCase>& i) { return std::string(i.param.name); });

TEST(ReduceCellColors, AllTransparentStillCell) {
  const std::vector<uint8_t> cell = CellOf(std::vector<Rgb>(6, kHostTransparent));
  CellColors r = Reduce(cell, 3, 2, 256);
  // No colour is stored, so the count is just the one empty entry, and that entry's index 1 is
  // what the transparent pixels receive below.
  EXPECT_EQ(r.numCols, 1);
  EXPECT_EQ(r.transparent, 1);
  EXPECT_EQ(r.pixels8, std::vector<uint8_t>(6, 0));
  MarkTransparentPixels(HostWith(), cell.data(), 3, 3, 2, r.pixels8.data(), r.numCols, kNoPalette, -1);
  EXPECT_EQ(r.pixels8, std::vector<uint8_t>(6, 1));
}

// Only transparent pixels whose screen point is on the screen get M.
TEST(ReduceCellColors, TransparentPixelsOnAndOffTheScreen) {
  const std::vector<uint8_t> cell = CellOf(std::vector<Rgb>(8, kHostTransparent));
  const std::vector<uint8_t> screen(3 * 2 * 3, 0);
  // The limit of 8 makes M 7. The cell starts at (-2,1), so its first row covers x -2..1 on screen
  // row 1 and columns 2 and 3 are visible; its second row is y 2, below a screen of height 2.
  const CellColors motion = Reduce(cell, 4, 2, 8, screen.data(), -2, 1, 3, 2);  // W 3, H 2
  EXPECT_EQ(motion.transparent, 1);
  EXPECT_EQ(motion.pixels8, (std::vector<uint8_t>{0, 0, 7, 7, 0, 0, 0, 0}));
  const CellColors still = Reduce(cell, 4, 2, 8);
  EXPECT_EQ(still.transparent, 1);
  EXPECT_EQ(still.pixels8, std::vector<uint8_t>(8, 0));
}

// The near misses change one channel by one, and HostReversed catches a mix-up between the cell's
// blue-first bytes and the red-first colour.
struct TransparentCase {
  const char* name;
  Rgb pixel;
  int transIdx;
  bool transparent;
};

class TransparentColour : public ::testing::TestWithParam<TransparentCase> {};

// Host colour (10, 20, 30); palette entry 9 is (40, 50, 60).
TEST_P(TransparentColour, ExactMatchOfHostColourOrPaletteEntry) {
  const TransparentCase& c = GetParam();
  ColorTable palette{};
  TableRed(palette, 9) = 40;
  TableGreen(palette, 9) = 50;
  TableBlue(palette, 9) = 60;
  const HostContext req = HostWith({10, 20, 30});
  const std::vector<uint8_t> cell = CellOf({c.pixel});
  // A transparent pixel stores no colour and leaves numCols at 1; an opaque one takes entry 0 and
  // gives 2.
  CellColors r = ReduceCellColors(req, cell.data(), Rect{0, 0, 1, 1}, nullptr, Screen{}, palette, c.transIdx, 256);
  EXPECT_EQ(r.transparent, c.transparent ? 1 : 0);
  EXPECT_EQ(r.numCols, c.transparent ? 1 : 2);
  // 77 is an index the reduction cannot have produced for one pixel, so finding it proves that the
  // marking step wrote it. Both calls must get the same palette and transIdx to agree on what is
  // transparent.
  MarkTransparentPixels(req, cell.data(), 1, 1, 1, r.pixels8.data(), 77, palette, c.transIdx);
  EXPECT_EQ(r.pixels8[0], c.transparent ? 77 : 0);
}

INSTANTIATE_TEST_SUITE_P(Pixels, TransparentColour,
                         ::testing::Values(TransparentCase{"Host", {10, 20, 30}, -1, true},
                                           TransparentCase{"HostReversed", {30, 20, 10}, -1, false},
                                           TransparentCase{"HostRedOff", {11, 20, 30}, -1, false},
                                           TransparentCase{"HostGreenOff", {10, 21, 30}, -1, false},
                                           TransparentCase{"HostBlueOff", {10, 20, 31}, -1, false},
                                           TransparentCase{"Palette", {40, 50, 60}, 9, true},
                                           TransparentCase{"PaletteOff", {40, 50, 60}, -1, false},
                                           TransparentCase{"PaletteOtherEntry", {40, 50, 60}, 8, false},
                                           TransparentCase{"HostWithPalette", {10, 20, 30}, 9, true},
                                           TransparentCase{"PaletteBlueOff", {40, 50, 61}, 9, false}),
                         [](const ::testing::TestParamInfo<TransparentCase>& i) { return std::string(i.param.name); });

// Record has no object to write to, so it leaves the percents and the last context here. The test
// clears both before each case.
std::vector<int> g_percents;
uint32_t g_context;

int32_t Record(int32_t percent, uint32_t context) {
  g_percents.push_back(percent);
  g_context = context;
  return 0;
}

TEST(ReduceCellColors, ReportsTruncatedPercentOncePerRow) {
  struct Case {
    int h;
    std::vector<int> want;
  };
  // The percent is the row number times 100 over the height, rounded down: with 7 rows, row 1
  // gives 14 and row 6 gives 85. Since it is taken from the row's start, 100 is never reported.
  for (const Case& c :
       {Case{4, {0, 25, 50, 75}}, Case{1, {0}}, Case{3, {0, 33, 66}}, Case{7, {0, 14, 28, 42, 57, 71, 85}}}) {
    HostContext req = HostWith();
    req.ReportProgress = Record;
    req.progressContext = 0xC0FFEE;
    g_percents.clear();
    g_context = 0;
    const std::vector<uint8_t> cell(static_cast<size_t>(2 * c.h * 3), 1);
    ReduceCellColors(req, cell.data(), Rect{0, 0, 2, c.h}, nullptr, Screen{}, kNoPalette, -1, 256);
    EXPECT_EQ(g_percents, c.want) << "h " << c.h;
    EXPECT_EQ(g_context, 0xC0FFEEu);
  }
}

// The orders reach the limit in different ways. With the transparent pixel first, the lowered
// limit overflows; with it last, 255 colours have filled the table without overflow before
// transparency is known.
enum class Order { TransparentFirst, TransparentLast, TransparentThenFirstColour, ManyColours };

class TwoHundredFiftySix : public ::testing::TestWithParam<Order> {};

// A cell with transparent pixels gets at most 255 colours, so its transparent
// index 255 is no real colour's.
TEST_P(TwoHundredFiftySix, TransparentCellGets255Colours) {
  std::vector<Rgb> px;
  const Order order = GetParam();
  // 255 colours just fill entries 0..254; 256 and 1000 go beyond that.
  const int distinct = order == Order::ManyColours ? 1000 : order == Order::TransparentFirst ? 256 : 255;
  if (order == Order::TransparentFirst) px.push_back(kHostTransparent);
  for (int i = 0; i < distinct; ++i) {
    px.push_back(Colour(i));
    if (order == Order::ManyColours && i % 97 == 0) px.push_back(kHostTransparent);
  }
  // Adding the transparent pixels after 255 colours is the case where used + 1 is 256 with no
  // overflow, and the result must still be cut to 255 colours.
  if (order != Order::TransparentFirst) px.insert(px.end(), 5, kHostTransparent);
  if (order == Order::TransparentThenFirstColour) px.insert(px.end(), 5, Colour(0));
  while (px.size() % 16) px.push_back(Colour(0));  // entry 0 never overflows
  const int w = 16, h = static_cast<int>(px.size()) / 16;
  const std::vector<uint8_t> cell = CellOf(px);

  CellColors r = Reduce(cell, w, h, 256);
  EXPECT_EQ(r.transparent, 1);
  EXPECT_EQ(r.numCols, 255);
  EXPECT_EQ(r.reservedIndex, -1);
  EXPECT_EQ(EntryOf(r.colorTable, 255), (Rgb{0, 0, 0}));
  // numCols is 255 here, so the mark is the first index past the real colours.
  MarkTransparentPixels(HostWith(), cell.data(), w, w, h, r.pixels8.data(), r.numCols, kNoPalette, -1);
  // Comparing the two conditions checks both directions: each transparent pixel has 255, and no
  // opaque pixel does.
  for (size_t p = 0; p < px.size(); ++p) ASSERT_EQ(r.pixels8[p] == 255, px[p] == kHostTransparent) << p;
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoHundredFiftySix,
                         ::testing::Values(Order::TransparentFirst, Order::TransparentLast,
                                           Order::TransparentThenFirstColour, Order::ManyColours));

}  // namespace
