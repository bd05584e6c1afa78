#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "frame/Palette.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb Entry(ColorTable& t, int i) { return {TableRed(t, i), TableGreen(t, i), TableBlue(t, i)}; }

void Set(ColorTable& t, int i, Rgb c) {
  TableRed(t, i) = c[0];
  TableGreen(t, i) = c[1];
  TableBlue(t, i) = c[2];
}

// A palette table as PaletteToColorTable leaves it: entries 200..255 repeat entry 0.
ColorTable PaletteTable(Rgb (*colour)(int)) {
  ColorTable t{};
  for (int i = 0; i < 256; ++i) Set(t, i, colour(i < 200 ? i : 0));
  return t;
}

TEST(cmp_clrs, OrdersByRedThenGreenThenBlueAsUnsigned) {
  struct Case {
    Rgb a, b;
    int sign;
  };
  for (const Case& c :
       {Case{{1, 2, 3}, {1, 2, 3}, 0}, Case{{2, 0, 0}, {1, 255, 255}, 1}, Case{{1, 1, 9}, {1, 2, 0}, -1},
        Case{{1, 2, 4}, {1, 2, 3}, 1}, Case{{200, 0, 0}, {100, 0, 0}, 1}, Case{{0, 0, 0}, {255, 0, 0}, -1}}) {
    const int r = cmp_clrs(c.a.data(), c.b.data());
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << int(c.a[0]) << "," << int(c.a[1]) << "," << int(c.a[2]);
  }
}

TEST(CompactPalette, AllDistinctKeepsTwoHundredSortedAndTheTail) {
  // Descending red, so the sort has work to do.
  ColorTable t = PaletteTable([](int i) { return Rgb{static_cast<uint8_t>(250 - i), static_cast<uint8_t>(i), 7}; });
  const ColorTable before = t;
  int count = 0, index = 150;  // colour (100, 150, 7)
  CompactPalette(t, count, index);
  EXPECT_EQ(count, 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(TableRed(t, i), 51 + i) << i;
  EXPECT_EQ(Entry(t, index), (Rgb{100, 150, 7}));
  for (size_t plane = 0; plane < 768; plane += 256)
    for (size_t i = 200; i < 256; ++i) EXPECT_EQ(t[plane + i], before[plane + i]) << plane + i;
}

TEST(CompactPalette, OneColourBecomesOneEntry) {
  ColorTable t = PaletteTable([](int) { return Rgb{9, 8, 7}; });
  int count = 0, index = 57;
  CompactPalette(t, count, index);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Entry(t, 0), (Rgb{9, 8, 7}));
}

TEST(CompactPalette, IndexFollowsARepeatedColour) {
  // Colours repeat every 50 entries except (160,5,5), which sits at entries 7 and 120 only.
  for (int start : {7, 120}) {
    ColorTable t = PaletteTable([](int i) {
      if (i == 7 || i == 120) return Rgb{160, 5, 5};
      return Rgb{static_cast<uint8_t>(200 - i % 50), 0, static_cast<uint8_t>(i % 50)};
    });
    int count = 0, index = start;
    CompactPalette(t, count, index);
    ASSERT_EQ(count, 51);
    EXPECT_EQ(Entry(t, index), (Rgb{160, 5, 5}));
    EXPECT_EQ(index, 10);  // after reds 151..159 and (160, 0, 40)
    for (int i = 1; i < count; ++i) EXPECT_LT(Entry(t, i - 1), Entry(t, i)) << i;
  }
}

TEST(SortColorTable, SortsAndRenumbersThePixels) {
  ColorTable t{};
  Set(t, 0, {9, 0, 0});
  Set(t, 1, {1, 5, 5});
  Set(t, 2, {1, 2, 3});
  std::vector<uint8_t> px = {0, 1, 2, 2, 3, 255};
  SortColorTable(3, 2, px.data(), t, 3);
  EXPECT_EQ(Entry(t, 0), (Rgb{1, 2, 3}));
  EXPECT_EQ(Entry(t, 1), (Rgb{1, 5, 5}));
  EXPECT_EQ(Entry(t, 2), (Rgb{9, 0, 0}));
  EXPECT_EQ(px, (std::vector<uint8_t>{2, 1, 0, 0, 0, 0}));  // values >= n show entry 0
}

TEST(SortColorTable, OneEntryMapsEverythingToZero) {
  ColorTable t{};
  Set(t, 0, {40, 50, 60});
  Set(t, 1, {1, 1, 1});
  const ColorTable before = t;
  std::vector<uint8_t> px = {0, 1, 7, 0};
  SortColorTable(2, 2, px.data(), t, 1);
  EXPECT_EQ(t, before);
  EXPECT_EQ(px, (std::vector<uint8_t>{0, 0, 0, 0}));
}

// Equal colours keep their order, so the renumbering is the same everywhere.
TEST(SortColorTable, EqualColoursKeepTheirOrder) {
  ColorTable t{};
  std::vector<uint8_t> px(200);
  for (int i = 0; i < 200; ++i) {
    Set(t, i, {static_cast<uint8_t>(2 - i % 3), 0, 0});
    px[i] = static_cast<uint8_t>(i);
  }
  SortColorTable(200, 1, px.data(), t, 200);
  // Red 0 (i % 3 == 2, 66 entries) first, then red 1 (67), then red 2; in index order within each.
  const int start[3] = {133, 66, 0};
  for (int i = 0; i < 200; ++i) EXPECT_EQ(px[i], start[i % 3] + i / 3) << i;
}

// The renumbering over images long enough to be walked eight pixels at a
// time with a shorter tail: every pixel gets the new place of its entry, and
// values of n or more become 0, whether the sort moved entries or not.
TEST(SortColorTable, RenumbersEveryPixelOfALongImage) {
  struct Case {
    const char* what;
    int n;
    bool shuffled;
  } cases[] = {{"sorted already", 40, false}, {"moved", 40, true}, {"all 256, moved", 256, true},
               {"all 256, sorted", 256, false}};
  for (const Case& c : cases) {
    ColorTable t{};
    for (int i = 0; i < c.n; ++i) Set(t, i, {static_cast<uint8_t>(c.shuffled ? (i * 7) % c.n : i), 1, 2});
    // Where entry i goes: the rank of its colour.
    std::vector<int> place(256, 0);
    for (int i = 0; i < c.n; ++i) place[static_cast<size_t>(i)] = c.shuffled ? (i * 7) % c.n : i;
    std::vector<uint8_t> px(8 * 5 + 3);
    for (size_t p = 0; p < px.size(); ++p) px[p] = static_cast<uint8_t>((p * 37 + 5) % 256);
    const std::vector<uint8_t> before = px;
    SortColorTable(static_cast<int>(px.size()), 1, px.data(), t, c.n);
    for (size_t p = 0; p < px.size(); ++p)
      ASSERT_EQ(px[p], before[p] < c.n ? place[before[p]] : 0) << c.what << ", pixel " << p;
    for (int i = 0; i < c.n; ++i) ASSERT_EQ(TableRed(t, i), i) << c.what;
  }
}

TEST(SameColorTable, ComparesCountsThenEntriesInAllPlanes) {
  ColorTable a{};
  for (int i = 0; i < 256; ++i)
    Set(a, i, {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 2), static_cast<uint8_t>(i * 3)});
  ColorTable beyond = a, blue = a, red = a;
  Set(beyond, 5, {0, 0, 0});
  TableBlue(blue, 4) ^= 1;
  TableRed(red, 0) ^= 1;
  struct Case {
    const ColorTable* b;
    int nA, nB, want;
  };
  for (const Case& c : {Case{&a, 5, 5, 1}, Case{&a, 5, 6, 0}, Case{&beyond, 5, 5, 1}, Case{&beyond, 6, 6, 0},
                        Case{&blue, 5, 5, 0}, Case{&red, 1, 1, 0}, Case{&red, 0, 0, 1}, Case{&a, 256, 256, 1}})
    EXPECT_EQ(SameColorTable(a, c.nA, *c.b, c.nB), c.want) << c.nA << " " << c.nB;
}

}  // namespace
